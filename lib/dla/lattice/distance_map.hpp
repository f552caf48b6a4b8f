// square_distance_map: for every cell of the square lattice's window, a lower
// bound on its lattice (L1) distance to the nearest particle, capped at
// `kReach`. The engine's fast path (engine/fast_walk.hpp) reads it to know how
// many steps a walker can take without a single cell read: a walker at
// distance d cannot reach a cell next to the aggregate in d - 2 steps.
//
// One byte per cell, the same window and index as square_lattice, so it costs
// exactly what the cells cost. The byte holds kReach minus the distance
// (0: kReach or farther), so a fresh, zero-filled map means "nothing near".
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>

#include "dla/lattice/nd_point.hpp"
#include "dla/lattice/paged_cells.hpp"
#include "dla/lattice/square_point.hpp"
#include "dla/lattice/zeroed_cells.hpp"

namespace dla::lattice {

class square_distance_map {
 public:
  // Distances are known up to this; farther cells read as kReach. A join
  // rewrites the 2 kReach^2 cells of its diamond.
  static constexpr std::int32_t kReach = 64;

  // The window of square_lattice(grid_size); a negative size is taken as 0.
  explicit square_distance_map(std::int32_t grid_size)
      : size_(grid_size < 0 ? 0 : grid_size),
        half_(size_ / 2),
        near_(static_cast<std::uint64_t>(size_) * static_cast<std::uint64_t>(size_)) {}

  // The bound at a position inside the window: min(kReach, L1 distance to the
  // nearest point added).
  std::int32_t distance(square_point p) const { return kReach - std::int32_t{near_[index_of(p)]}; }

  // Records a particle at p, anywhere on the lattice: every cell of the
  // window within kReach of it gets its distance, so the bounds hold for
  // particles outside the window too.
  void add(square_point p) {
    const std::int64_t px = std::int64_t{p.x} + half_;
    const std::int64_t py = std::int64_t{p.y} + half_;
    for (std::int64_t dy = -(kReach - 1); dy <= kReach - 1; ++dy) {
      const std::int64_t y = py + dy;
      if (y < 0 || y >= size_) continue;
      const std::int64_t row_reach = kReach - (dy < 0 ? -dy : dy);  // near value at dx = 0
      const std::int64_t low = px - (row_reach - 1) < 0 ? 0 : px - (row_reach - 1);
      const std::int64_t high = px + (row_reach - 1) >= size_ ? size_ - 1 : px + (row_reach - 1);
      std::uint8_t* row = &near_[static_cast<std::uint64_t>(y * size_)];
      // The values rise by one up to p's column and fall after it; written
      // without branches, as two runs the compiler can vectorise.
      const std::int64_t middle = px < low ? low : (px > high + 1 ? high + 1 : px);
      for (std::int64_t x = low; x < middle; ++x) {
        const auto value = static_cast<std::uint8_t>(row_reach - px + x);
        row[x] = row[x] < value ? value : row[x];
      }
      for (std::int64_t x = middle; x <= high; ++x) {
        const auto value = static_cast<std::uint8_t>(row_reach + px - x);
        row[x] = row[x] < value ? value : row[x];
      }
    }
  }

  // Whether p has a cell in the map's window.
  bool in_window(square_point p) const {
    return static_cast<std::uint32_t>(p.x) + static_cast<std::uint32_t>(half_) <
               static_cast<std::uint32_t>(size_) &&
           static_cast<std::uint32_t>(p.y) + static_cast<std::uint32_t>(half_) <
               static_cast<std::uint32_t>(size_);
  }

 private:
  std::uint64_t index_of(square_point p) const {
    return static_cast<std::uint64_t>(std::int64_t{p.y} + half_) *
               static_cast<std::uint64_t>(size_) +
           static_cast<std::uint64_t>(std::int64_t{p.x} + half_);
  }

  std::int32_t size_;
  std::int32_t half_;
  ZeroedCells<std::uint8_t> near_;
};

}  // namespace dla::lattice

namespace dla::lattice {

// cubic_distance_map: the same bound for the cubic lattice's window, kept per
// block of kBlock^3 cells: a block's entry bounds the distance from every
// cell of the block, so one byte stands for 64 cells. The entries are paged
// like the cubic cells (PagedCells), each page a tile of kTile^3 entries
// (4096, a cube of 64 cells a side): a page gets memory when a particle first
// comes within reach of it, and untouched pages read as the shared zero page.
class cubic_distance_map {
 public:
  // Distances are known up to this; farther blocks read as kReach. A join
  // rewrites the blocks within kReach of it, about 1,000 entries.
  static constexpr std::int32_t kReach = 32;
  // Cells per block along each axis: a block's bound falls short of its
  // cells' own distances by less than 3 kBlock.
  static constexpr std::int32_t kBlock = 4;
  // Blocks per tile, and per page, along each axis.
  static constexpr std::uint32_t kTile = 16;

  explicit cubic_distance_map(std::uint32_t grid_size)
      : size_(grid_size),
        half_(grid_size >> 1),
        blocks_((grid_size + kBlock - 1) / kBlock),
        tiles_per_axis_((blocks_ + kTile - 1) / kTile),
        near_(std::uint64_t{tiles_per_axis_} * tiles_per_axis_ * tiles_per_axis_ * kTileEntries) {}

  bool in_window(const nd_point<3>& p) const {
    for (std::int32_t c : p.r) {
      if (static_cast<std::uint32_t>(c) + half_ >= size_) return false;
    }
    return true;
  }

  // min(kReach, L1 distance from p's block to the nearest point added), a
  // lower bound on p's own distance; p inside the window.
  std::int32_t distance(const nd_point<3>& p) const {
    std::array<std::uint32_t, 3> block{};
    for (std::size_t k = 0; k < 3; ++k) {
      block[k] = (static_cast<std::uint32_t>(p.r[k]) + half_) / kBlock;
    }
    return kReach - std::int32_t{near_[index_of(block)]};
  }

  // Records a particle at p, anywhere on the lattice.
  void add(const nd_point<3>& p) {
    std::array<std::int64_t, 3> q{};
    std::array<std::int64_t, 3> low{};
    std::array<std::int64_t, 3> high{};
    for (std::size_t k = 0; k < 3; ++k) {
      q[k] = std::int64_t{p.r[k]} + half_;
      low[k] = std::max<std::int64_t>(0, floor_div(q[k] - (kReach - 1), kBlock));
      high[k] =
          std::min<std::int64_t>(std::int64_t{blocks_} - 1, floor_div(q[k] + kReach - 1, kBlock));
    }
    // The L1 distance from q to the block's box along one axis.
    const auto gap = [&q](std::size_t k, std::int64_t block) {
      const std::int64_t first = block * kBlock;
      const std::int64_t last = first + kBlock - 1;
      return q[k] < first ? first - q[k] : (q[k] > last ? q[k] - last : 0);
    };
    for (std::int64_t z = low[2]; z <= high[2]; ++z) {
      const std::int64_t gz = gap(2, z);
      if (gz >= kReach) continue;
      for (std::int64_t y = low[1]; y <= high[1]; ++y) {
        const std::int64_t gyz = gz + gap(1, y);
        if (gyz >= kReach) continue;
        // The blocks along x that come within the reach left.
        const std::int64_t left = kReach - gyz;
        const std::int64_t first = std::max(low[0], floor_div(q[0] - (left - 1), kBlock));
        const std::int64_t last = std::min(high[0], floor_div(q[0] + left - 1, kBlock));
        for (std::int64_t x = first; x <= last; ++x) {
          const std::int64_t d = gyz + gap(0, x);
          const std::array<std::uint32_t, 3> block = {static_cast<std::uint32_t>(x),
                                                      static_cast<std::uint32_t>(y),
                                                      static_cast<std::uint32_t>(z)};
          std::uint8_t& entry = near_[index_of(block)];
          const auto value = static_cast<std::uint8_t>(kReach - d);
          if (entry < value) entry = value;
        }
      }
    }
  }

  // Memory held by the pages written so far, in bytes.
  std::uint64_t bytes_used() const { return near_.pages_in_use() * kTileEntries; }

 private:
  static constexpr std::uint64_t kTileEntries = std::uint64_t{kTile} * kTile * kTile;
  static_assert(kTileEntries == PagedCells<std::uint8_t>::kPageCells);

  // Tile by tile, x fastest within a tile: a page holds one tile.
  std::uint64_t index_of(const std::array<std::uint32_t, 3>& block) const {
    const std::uint64_t tile =
        (std::uint64_t{block[2] / kTile} * tiles_per_axis_ + block[1] / kTile) * tiles_per_axis_ +
        block[0] / kTile;
    return tile * kTileEntries + ((block[2] % kTile) * kTile + block[1] % kTile) * kTile +
           block[0] % kTile;
  }

  static std::int64_t floor_div(std::int64_t a, std::int64_t b) {
    return a >= 0 ? a / b : -((-a + b - 1) / b);
  }

  std::uint32_t size_;
  std::uint32_t half_;
  std::uint32_t blocks_;
  std::uint32_t tiles_per_axis_;
  PagedCells<std::uint8_t> near_;
};

}  // namespace dla::lattice
