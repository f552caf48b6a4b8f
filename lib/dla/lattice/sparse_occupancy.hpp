// sparse_occupancy<D>: the occupancy of the jump walk on the square (D = 2)
// or cubic (D = 3) lattice, for aggregates of 10^7–10^8 particles. Memory
// goes only where the aggregate is: tiles of 64 × 64 or 8 × 8 × 8 sites,
// each with one bit per site for "occupied" and one for
// "touched" (occupied or next to an occupied site), behind a directory of
// tiles that doubles its extent as the aggregate grows.
//
// Above the sites stands a hierarchy of blocks: a block of side 2^ℓ is
// marked when it holds a touched site (levels 1 … log2(tile side) − 1 as bits
// in each tile, the tile level and every coarser one as flags over the
// directory), and "near" when it or one of its 3^D neighbours of the same
// level is marked (set for all 3^D when a block is first marked, creating
// the tiles they lie in). `free_half_side(p)` reads it to find a large empty
// box around a walker: if p's block of side s is not near, no touched site
// lies within the 3^D blocks around it, so the walk from p can jump to the
// boundary of the box they cover without meeting the aggregate; each level
// costs one read.
#pragma once

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <memory>
#include <vector>

namespace dla::lattice {

template <std::size_t D>
class sparse_occupancy {
  static_assert(D == 2 || D == 3);

 public:
  using coords = std::array<std::int32_t, D>;

  static constexpr int kTileBits = D == 2 ? 6 : 3;  // tile side 64 or 8
  static constexpr std::int32_t kTileSide = 1 << kTileBits;
  static constexpr std::size_t kTileSites = std::size_t{1} << (kTileBits * D);
  static constexpr std::uint32_t direction_count = 2 * D;

  sparse_occupancy() { resize_directory(kInitialExtent); }
  sparse_occupancy(sparse_occupancy&&) noexcept = default;
  sparse_occupancy& operator=(sparse_occupancy&&) noexcept = default;

  bool is_occupied(const coords& p) const { return bit(p, &tile::occupied); }
  bool is_touched(const coords& p) const { return bit(p, &tile::touched); }

  // The cell state of `model`'s storages: bit direction_count when p is
  // occupied, bit i when its neighbour in direction i (+x, −x, +y, …) is.
  // 0 for a site away from the aggregate, read from one bit.
  std::uint32_t cell_bits(const coords& p) const {
    if (!is_touched(p)) return 0;
    std::uint32_t state = is_occupied(p) ? (1u << direction_count) : 0u;
    for (std::uint32_t i = 0; i < direction_count; ++i) {
      coords q = p;
      q[i >> 1] += (i & 1u) != 0 ? -1 : 1;
      if (is_occupied(q)) state |= 1u << i;
    }
    return state;
  }

  // Marks p occupied, and p with its neighbours touched.
  void occupy(const coords& p) {
    set_bit(p, &tile::occupied);
    touch(p);
    for (std::size_t a = 0; a < D; ++a) {
      for (int s : {1, -1}) {
        coords q = p;
        q[a] += s;
        touch(q);
      }
    }
  }

  // A half-side k such that no site of the closed box of half-side k around
  // p (Chebyshev distance ≤ k) is touched; 0 when the hierarchy shows no box
  // of half-side 2. Not always the largest such k, but within a factor of
  // about two of it.
  std::int64_t free_half_side(const coords& p) const {
    double r2 = 0;
    for (std::size_t a = 0; a < D; ++a) r2 += static_cast<double>(p[a]) * static_cast<double>(p[a]);
    return free_half_side(p, r2);
  }
  // The same for a caller that has p's squared length r2, summed in axis
  // order in double precision as above.
  std::int64_t free_half_side(const coords& p, double r2) const {
    // Outside the touched sites' bounding box its distance bounds the rest.
    std::int64_t outside = 0;
    for (std::size_t a = 0; a < D; ++a) {
      outside = std::max<std::int64_t>(outside, std::int64_t{low_[a]} - p[a]);
      outside = std::max<std::int64_t>(outside, std::int64_t{p[a]} - high_[a]);
    }
    std::int64_t from_box = outside - 1;
    // Outside the ball that holds every touched site, its distance bounds
    // the Chebyshev distance to them from below, divided by sqrt(D).
    if (r2 > reach_ * reach_) {
      const double clearance = (std::sqrt(r2) - reach_) / kSqrtD;
      from_box = std::max(from_box, static_cast<std::int64_t>(clearance) - 2);
      // Far out the blocks can add at most the factor sqrt(D): not worth
      // their look.
      if (clearance > 2 * reach_) return from_box;
    }
    // Levels only need checking where they can beat the box: a clear level
    // ℓ guarantees a half-side of at least 2^ℓ.
    const int level =
        from_box < 2
            ? 1
            : std::min(top_level_,
                       static_cast<int>(std::bit_width(static_cast<std::uint64_t>(from_box))));
    const std::int64_t best = from_box >= 2 ? from_box : 0;
    // Clear levels run from 1 up to some level, never with a gap, and each
    // level's 3^D blocks cover the lower one's: the highest clear level
    // gives the box. Outside the bounding box the levels see round its
    // corners.
    const int top = highest_clear_level(level, p);
    return top < level ? best : std::max(best, half_side_at(top, p));
  }

  // Bytes held by tiles and the directory with its flags.
  std::size_t memory_bytes() const {
    std::size_t flags = 0;
    for (const auto& f : flags_) flags += f.size();
    return chunks_.size() * kChunk * sizeof(tile) + directory_.size() * sizeof(std::uint32_t) +
           flags;
  }
  std::size_t tile_count() const { return tile_origin_.size(); }

 private:
  static constexpr coords filled(std::int32_t v) {
    coords c;
    c.fill(v);
    return c;
  }

  // Intra-tile levels 1 … kTileBits − 1, level ℓ with (side >> ℓ)^D bits.
  static constexpr std::size_t level_bits(int level) {
    return std::size_t{1} << ((kTileBits - level) * D);
  }
  static constexpr std::size_t level_word(int level) {
    std::size_t words = 0;
    for (int l = 1; l < level; ++l) words += (level_bits(l) + 63) / 64;
    return words;
  }
  static constexpr std::size_t kLevelWords = level_word(kTileBits);

  struct tile {
    std::array<std::uint64_t, kTileSites / 64> occupied{};
    std::array<std::uint64_t, kTileSites / 64> touched{};
    std::array<std::uint64_t, kLevelWords> blocks{};
    // Per block, whether it or one of its 3^D neighbours (of the same level)
    // is marked: a walker's 3^D blocks in one read.
    std::array<std::uint64_t, kLevelWords> near{};
  };
  static constexpr std::size_t kChunk = 256;  // tiles allocated at a time
  static constexpr std::int32_t kInitialExtent = 16;

  // Tile coordinates of p (floor division) and the site's index in its tile.
  static coords tile_of(const coords& p) {
    coords t;
    for (std::size_t a = 0; a < D; ++a) t[a] = p[a] >> kTileBits;
    return t;
  }
  static std::size_t site_index(const coords& p) {
    std::size_t i = 0;
    for (std::size_t a = 0; a < D; ++a) {
      i |= static_cast<std::size_t>(p[a] & (kTileSide - 1)) << (a * kTileBits);
    }
    return i;
  }
  // The intra-tile block bit of level ℓ holding p.
  static std::size_t block_index(const coords& p, int level) {
    std::size_t i = 0;
    const int bits = kTileBits - level;
    for (std::size_t a = 0; a < D; ++a) {
      i |= static_cast<std::size_t>((p[a] & (kTileSide - 1)) >> level) << (a * bits);
    }
    return level_word(level) * 64 + i;
  }

  // The directory slot of tile t, or SIZE_MAX outside the directory.
  std::size_t slot(const coords& t) const {
    std::size_t i = 0;
    for (std::size_t a = D; a-- > 0;) {
      const std::int64_t c = std::int64_t{t[a]} + extent_ / 2;
      if (c < 0 || c >= extent_) return std::numeric_limits<std::size_t>::max();
      i = i * static_cast<std::size_t>(extent_) + static_cast<std::size_t>(c);
    }
    return i;
  }
  const tile* find_tile(const coords& t) const {
    const std::size_t s = slot(t);
    if (s == std::numeric_limits<std::size_t>::max() || directory_[s] == 0) return nullptr;
    return &tile_at(directory_[s] - 1);
  }
  tile& tile_at(std::uint32_t id) { return chunks_[id / kChunk][id % kChunk]; }
  const tile& tile_at(std::uint32_t id) const { return chunks_[id / kChunk][id % kChunk]; }

  using plane = std::array<std::uint64_t, kTileSites / 64> tile::*;
  bool bit(const coords& p, plane which) const {
    const tile* t = find_tile(tile_of(p));
    if (t == nullptr) return false;
    const std::size_t i = site_index(p);
    return (((*t).*which)[i >> 6] >> (i & 63)) & 1u;
  }
  void set_bit(const coords& p, plane which) {
    tile& t = make_tile(tile_of(p));
    const std::size_t i = site_index(p);
    (t.*which)[i >> 6] |= std::uint64_t{1} << (i & 63);
  }

  tile& make_tile(const coords& t) {
    for (;;) {
      const std::size_t s = slot(t);
      if (s != std::numeric_limits<std::size_t>::max()) {
        if (directory_[s] == 0) {
          const auto id = static_cast<std::uint32_t>(tile_origin_.size());
          if (id % kChunk == 0) chunks_.push_back(std::make_unique<tile[]>(kChunk));
          tile_origin_.push_back(t);
          directory_[s] = id + 1;
        }
        return tile_at(directory_[s] - 1);
      }
      resize_directory(extent_ * 2);
    }
  }

  void touch(const coords& p) {
    if (is_touched(p)) return;
    set_bit(p, &tile::touched);
    double r2 = 0;
    for (std::size_t a = 0; a < D; ++a) r2 += static_cast<double>(p[a]) * static_cast<double>(p[a]);
    reach_ = std::max(reach_, std::sqrt(r2));
    for (std::size_t a = 0; a < D; ++a) {
      low_[a] = std::min(low_[a], p[a]);
      high_[a] = std::max(high_[a], p[a]);
    }
    for (int level = 1; level < kTileBits; ++level) {
      tile& t = make_tile(tile_of(p));
      const std::size_t i = block_index(p, level);
      if ((t.blocks[i >> 6] >> (i & 63)) & 1u) continue;
      t.blocks[i >> 6] |= std::uint64_t{1} << (i & 63);
      coords b;
      for (std::size_t a = 0; a < D; ++a) b[a] = p[a] >> level;
      for (int n = 0; n < (D == 2 ? 9 : 27); ++n) {
        int rest = n;
        coords site;
        for (std::size_t a = 0; a < D; ++a) {
          site[a] = static_cast<std::int32_t>((b[a] + (rest % 3) - 1) * (1 << level));
          rest /= 3;
        }
        tile& u = make_tile(tile_of(site));
        const std::size_t k = block_index(site, level);
        u.near[k >> 6] |= std::uint64_t{1} << (k & 63);
      }
    }
    mark_flags(tile_of(p));
  }

  // Flags level j (blocks of 2^j tiles) over the directory: index of the
  // block holding tile t.
  std::size_t flag_index(const coords& t, int j) const {
    const std::int64_t side = extent_ >> j;
    std::size_t i = 0;
    for (std::size_t a = D; a-- > 0;) {
      const std::int64_t c = (std::int64_t{t[a]} + extent_ / 2) >> j;
      i = i * static_cast<std::size_t>(side) + static_cast<std::size_t>(c);
    }
    return i;
  }
  // Bit 0 of a flag: the block holds a touched site; bit 1: it or one of
  // its 3^D neighbours does, so that a walker's 3^D blocks are looked up in
  // one read.
  void mark_flags(const coords& t) {
    for (std::size_t j = 0; j < flags_.size(); ++j) {
      std::vector<std::uint8_t>& flags = flags_[j];
      const std::size_t i = flag_index(t, static_cast<int>(j));
      if ((flags[i] & 1u) != 0) continue;
      flags[i] |= 1u;
      const std::int64_t side = extent_ >> j;
      std::array<std::int64_t, D> c;
      for (std::size_t a = 0; a < D; ++a) c[a] = (std::int64_t{t[a]} + extent_ / 2) >> j;
      for (int n = 0; n < (D == 2 ? 9 : 27); ++n) {
        int rest = n;
        std::size_t k = 0;
        bool inside = true;
        std::array<std::int64_t, D> q;
        for (std::size_t a = 0; a < D; ++a) {
          q[a] = c[a] + (rest % 3) - 1;
          rest /= 3;
          inside = inside && q[a] >= 0 && q[a] < side;
        }
        if (!inside) continue;
        for (std::size_t a = D; a-- > 0;)
          k = k * static_cast<std::size_t>(side) + static_cast<std::size_t>(q[a]);
        flags[k] |= 2u;
      }
    }
  }

  void resize_directory(std::int32_t extent) {
    extent_ = extent;
    std::size_t slots = 1;
    for (std::size_t a = 0; a < D; ++a) slots *= static_cast<std::size_t>(extent);
    directory_.assign(slots, 0);
    flags_.clear();
    // Flag levels j = 0 (tiles) up to blocks of half the directory: a block
    // of level j starts at a multiple of 2^j tiles from the directory's edge.
    int levels = 0;
    while ((extent >> levels) >= 2) ++levels;
    for (int j = 0; j < levels; ++j) {
      std::size_t n = 1;
      for (std::size_t a = 0; a < D; ++a) n *= static_cast<std::size_t>(extent >> j);
      flags_.emplace_back(n, 0);
    }
    top_level_ = kTileBits + levels - 1;
    for (std::uint32_t id = 0; id < tile_origin_.size(); ++id) {
      directory_[slot(tile_origin_[id])] = id + 1;
      const tile& t = tile_at(id);
      bool any = false;
      for (std::uint64_t w : t.touched) any = any || w != 0;
      if (any) mark_flags(tile_origin_[id]);
    }
  }

  // The highest level from `level` up to top_level_ at which the 3^D blocks
  // around p's block hold no touched site, every level between being clear
  // too; level − 1 when `level` is not. Below the tile level the blocks are
  // near bits of p's tile, looked up once; from it up, flags over the
  // directory, one read a level.
  int highest_clear_level(int level, const coords& p) const {
    if (level < kTileBits) {
      // A block near a marked one has its tile: no tile, nothing near.
      if (const tile* t = find_tile(tile_of(p)); t != nullptr) {
        for (; level < kTileBits; ++level) {
          const std::size_t i = block_index(p, level);
          if (((t->near[i >> 6] >> (i & 63)) & 1u) != 0) return level - 1;
        }
      }
      level = kTileBits;
    }
    for (; level <= top_level_; ++level) {
      if (!clear_above_tiles(level, p)) return level - 1;
    }
    return top_level_;
  }

  // Whether the 3^D blocks of side 2^level ≥ the tile side around p's block
  // hold no touched site, read from the flags over the directory.
  bool clear_above_tiles(int level, const coords& p) const {
    coords b;
    for (std::size_t a = 0; a < D; ++a) b[a] = p[a] >> level;
    const int j = level - kTileBits;
    const std::int64_t side = extent_ >> j;
    const std::vector<std::uint8_t>& flags = flags_[static_cast<std::size_t>(j)];
    // Block coordinates in units of 2^j tiles, shifted to the directory;
    // blocks outside it hold nothing.
    {
      std::size_t i = 0;
      bool inside = true;
      for (std::size_t a = D; a-- > 0;) {
        const std::int64_t c = std::int64_t{b[a]} + side / 2;
        inside = inside && c >= 0 && c < side;
        i = i * static_cast<std::size_t>(side) + static_cast<std::size_t>(c);
      }
      if (inside) return (flags[i] & 2u) == 0;
    }
    std::array<std::int64_t, D> lo;
    std::array<std::int64_t, D> hi;
    for (std::size_t a = 0; a < D; ++a) {
      const std::int64_t c = std::int64_t{b[a]} + side / 2;
      lo[a] = std::max<std::int64_t>(c - 1, 0);
      hi[a] = std::min<std::int64_t>(c + 1, side - 1);
      if (lo[a] > hi[a]) return true;
    }
    if constexpr (D == 2) {
      for (std::int64_t y = lo[1]; y <= hi[1]; ++y) {
        for (std::int64_t x = lo[0]; x <= hi[0]; ++x) {
          if ((flags[static_cast<std::size_t>(y * side + x)] & 1u) != 0) return false;
        }
      }
    } else {
      for (std::int64_t z = lo[2]; z <= hi[2]; ++z) {
        for (std::int64_t y = lo[1]; y <= hi[1]; ++y) {
          for (std::int64_t x = lo[0]; x <= hi[0]; ++x) {
            if ((flags[static_cast<std::size_t>((z * side + y) * side + x)] & 1u) != 0)
              return false;
          }
        }
      }
    }
    return true;
  }

  // The half-side the clear 3^D blocks of `level` give around p: the
  // distance from p to the edge of the region they cover, less one.
  static std::int64_t half_side_at(int level, const coords& p) {
    const std::int64_t s = std::int64_t{1} << level;
    std::int64_t delta = std::numeric_limits<std::int64_t>::max();
    for (std::size_t a = 0; a < D; ++a) {
      const std::int64_t b = std::int64_t{p[a]} >> level;
      delta = std::min(delta, std::int64_t{p[a]} - (b - 1) * s + 1);
      delta = std::min(delta, (b + 2) * s - p[a]);
    }
    return delta - 1;
  }

  std::vector<std::unique_ptr<tile[]>> chunks_;
  std::vector<coords> tile_origin_;       // each tile's tile coordinates
  std::vector<std::uint32_t> directory_;  // tile id + 1, 0 for none
  std::vector<std::vector<std::uint8_t>> flags_;
  static constexpr double kSqrtD = D == 2 ? 1.4142135623730951 : 1.7320508075688772;
  // The largest distance from the origin of a touched site (-1: none yet).
  double reach_ = -1.0;
  std::int32_t extent_ = 0;  // tiles per axis, a power of two
  int top_level_ = 0;
  // The touched sites' bounding box (empty to begin with).
  coords low_ = filled(std::numeric_limits<std::int32_t>::max());
  coords high_ = filled(std::numeric_limits<std::int32_t>::min());
};

}  // namespace dla::lattice
