// nearest_index<D>: the distance from a point to the nearest particle centre
// of a growing continuum aggregate (D = 2 or 3), exact in the near field and
// a safe lower bound farther out, for up to 2^32 - 1 particles.
//
// Near field: a grid of cells of side 2 (particle diameters) holding each
// particle in a singly linked list (a 32-bit head per cell, a 32-bit link per
// particle). The cells come in blocks of 16^D, allocated when a particle first
// lands in one, so empty space costs one 32-bit directory entry per block.
// The 3^D cells around a point reach at least 2 from it in every direction:
// when the nearest centre among them lies within that reach it is the nearest
// of all, found exactly.
// Far field: occupancy bitmaps of cells of side 2 * 2^k, k = 1, 2, ..., each
// level a quarter (an eighth) of the one below. When the 3^D cells around the
// point at level k - 1 are all empty and some at level k is not, the nearest
// centre is at least as far as the edge of the level k - 1 neighbourhood: that
// distance is the bound returned, the radius of a disk (ball) that holds no
// centre.
// The grid spans [-L, L)^D with L a power of two chosen from the largest
// coordinate alone, so an index rebuilt from the same particles (a resumed
// run) answers every query with the same bits. It doubles L and is rebuilt
// when a particle lands within 2 of its edge. Points outside it are served
// too (the cells there are empty).
//
// Memory per particle: the link (4 bytes), the blocks the aggregate touches
// (a 16^D block of heads is 1 KiB in 2D, 16 KiB in 3D), the directory (4 bytes
// per 32^D of space spanned) and the bitmaps (1/3 bit (1/7 bit in 3D) per cell
// of side 2 spanned); the positions themselves are the caller's.
#pragma once

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <limits>
#include <span>
#include <vector>

#include "dla/continuum/vec.hpp"

namespace dla::continuum {

template <int D>
class nearest_index {
 public:
  static_assert(D == 2 || D == 3);
  static constexpr double cell_side = 2.0;
  static constexpr std::uint32_t none = std::numeric_limits<std::uint32_t>::max();

  struct nearest {
    // The distance to the nearest centre when `particle` is set, else a
    // lower bound of it (no centre lies closer).
    double distance = 0;
    std::uint32_t particle = none;
  };

  nearest_index() { reset(64); }

  // Indexes all of `points`, replacing what was there.
  void build(std::span<const real_point<D>> points);

  // Adds points[id], which must be the particle after the last one indexed;
  // `points` are all the particles so far.
  void insert(std::span<const real_point<D>> points, std::uint32_t id);

  nearest query(std::span<const real_point<D>> points, const real_point<D>& p) const;

  // Calls f(id) for every particle whose cell lies in the 3^D cells around p:
  // every centre within 2 of p is among them.
  template <typename F>
  void for_each_near(const real_point<D>& p, F&& f) const {
    for_each_near_cell(cell_of(p), [&](std::uint32_t head) {
      for (std::uint32_t id = head; id != none; id = next_[id]) f(id);
    });
  }

  // Bytes held, for the benchmarks' memory figures.
  std::size_t bytes() const;
  // The half-width L of the grid.
  double half_width() const { return half_; }

 private:
  using cell = std::array<std::int64_t, D>;
  static constexpr int block_log2 = 4;
  static constexpr std::int64_t block_side = std::int64_t{1} << block_log2;
  static constexpr std::size_t block_cells = std::size_t{1} << (block_log2 * D);

  void reset(std::int64_t cells_per_axis);
  void link(std::span<const real_point<D>> points, std::uint32_t id);
  cell cell_of(const real_point<D>& p) const;
  // The head of a cell's list (none when empty or outside the grid).
  std::uint32_t head(const cell& c) const;
  std::uint32_t* head_slot(const cell& c);
  bool occupied(int level, const cell& c) const;
  template <typename F>
  void for_each_near_cell(const cell& c, F&& f) const;

  std::int64_t n_ = 0;  // cells per axis, a power of two
  double half_ = 0;     // L = n * cell_side / 2
  std::int64_t blocks_per_axis_ = 0;
  std::vector<std::uint32_t> directory_;            // block number + 1, 0 for none
  std::vector<std::uint32_t> heads_;                // block_cells heads per block
  std::vector<std::uint32_t> next_;                 // the link of each particle
  std::vector<std::vector<std::uint64_t>> levels_;  // levels_[k - 1]: level k bits
  double extent_ = 0;                               // the largest |coordinate| indexed
};

// ---- implementation (inline: the walk calls into it on every move) ----

// The smallest power of two, at least 64, whose grid keeps every coordinate
// of magnitude `extent` more than one cell from its edge.
inline std::int64_t nearest_index_cells_for(double extent) {
  std::int64_t n = 64;
  while (!(extent < static_cast<double>(n) * (2.0 / 2) - 2.0)) {
    n *= 2;
  }
  return n;
}

template <int D>
inline void nearest_index<D>::reset(std::int64_t cells_per_axis) {
  n_ = cells_per_axis;
  half_ = static_cast<double>(n_) * (cell_side / 2);
  blocks_per_axis_ = n_ >> block_log2;
  std::size_t blocks = 1;
  for (int k = 0; k < D; ++k) blocks *= static_cast<std::size_t>(blocks_per_axis_);
  directory_.assign(blocks, 0);
  heads_.clear();
  levels_.clear();
  for (std::int64_t m = n_ / 2; m >= 2; m /= 2) {
    std::size_t bits = 1;
    for (int k = 0; k < D; ++k) bits *= static_cast<std::size_t>(m);
    levels_.emplace_back((bits + 63) / 64, 0);
  }
}

template <int D>
inline void nearest_index<D>::build(std::span<const real_point<D>> points) {
  double extent = 0;
  for (const auto& p : points) {
    for (double x : p) extent = std::max(extent, std::fabs(x));
  }
  extent_ = extent;
  reset(nearest_index_cells_for(extent));
  next_.assign(points.size(), none);
  for (std::uint32_t id = 0; id < points.size(); ++id) link(points, id);
}

template <int D>
inline void nearest_index<D>::insert(std::span<const real_point<D>> points, std::uint32_t id) {
  double extent = extent_;
  for (double x : points[id]) extent = std::max(extent, std::fabs(x));
  if (nearest_index_cells_for(extent) != n_) {
    build(points.first(id + std::size_t{1}));
    return;
  }
  extent_ = extent;
  if (next_.size() <= id)
    next_.resize(std::max<std::size_t>(id + std::size_t{1}, next_.size() * 2), none);
  link(points, id);
}

template <int D>
inline void nearest_index<D>::link(std::span<const real_point<D>> points, std::uint32_t id) {
  const cell c = cell_of(points[id]);
  std::uint32_t* slot = head_slot(c);
  next_[id] = *slot;
  *slot = id;
  for (std::size_t level = 1; level <= levels_.size(); ++level) {
    const std::int64_t m = n_ >> level;
    std::size_t bit = 0;
    for (int k = D - 1; k >= 0; --k) {
      bit = bit * static_cast<std::size_t>(m) + static_cast<std::size_t>(c[k] >> level);
    }
    levels_[level - 1][bit / 64] |= std::uint64_t{1} << (bit % 64);
  }
}

template <int D>
inline typename nearest_index<D>::cell nearest_index<D>::cell_of(const real_point<D>& p) const {
  cell c;
  // cell_side is a power of two: the scaling is exact.
  for (int k = 0; k < D; ++k) {
    c[k] = static_cast<std::int64_t>(std::floor((p[k] + half_) * (1.0 / cell_side)));
  }
  return c;
}

template <int D>
inline std::uint32_t nearest_index<D>::head(const cell& c) const {
  std::size_t block = 0, local = 0;
  for (int k = D - 1; k >= 0; --k) {
    if (c[k] < 0 || c[k] >= n_) return none;
    block = block * static_cast<std::size_t>(blocks_per_axis_) +
            static_cast<std::size_t>(c[k] >> block_log2);
    local = (local << block_log2) | static_cast<std::size_t>(c[k] & (block_side - 1));
  }
  const std::uint32_t b = directory_[block];
  if (b == 0) return none;
  return heads_[(b - 1) * block_cells + local];
}

template <int D>
inline std::uint32_t* nearest_index<D>::head_slot(const cell& c) {
  std::size_t block = 0, local = 0;
  for (int k = D - 1; k >= 0; --k) {
    block = block * static_cast<std::size_t>(blocks_per_axis_) +
            static_cast<std::size_t>(c[k] >> block_log2);
    local = (local << block_log2) | static_cast<std::size_t>(c[k] & (block_side - 1));
  }
  std::uint32_t& b = directory_[block];
  if (b == 0) {
    heads_.resize(heads_.size() + block_cells, none);
    b = static_cast<std::uint32_t>(heads_.size() / block_cells);
  }
  return &heads_[(b - 1) * block_cells + local];
}

template <int D>
inline bool nearest_index<D>::occupied(int level, const cell& c) const {
  const std::int64_t m = n_ >> level;
  std::size_t bit = 0;
  for (int k = D - 1; k >= 0; --k) {
    if (c[k] < 0 || c[k] >= m) return false;
    bit = bit * static_cast<std::size_t>(m) + static_cast<std::size_t>(c[k]);
  }
  return (levels_[static_cast<std::size_t>(level) - 1][bit / 64] >> (bit % 64)) & 1u;
}

template <int D>
template <typename F>
void nearest_index<D>::for_each_near_cell(const cell& c, F&& f) const {
  cell d;
  if constexpr (D == 2) {
    for (d[1] = c[1] - 1; d[1] <= c[1] + 1; ++d[1]) {
      for (d[0] = c[0] - 1; d[0] <= c[0] + 1; ++d[0]) {
        const std::uint32_t h = head(d);
        if (h != none) f(h);
      }
    }
  } else {
    for (d[2] = c[2] - 1; d[2] <= c[2] + 1; ++d[2]) {
      for (d[1] = c[1] - 1; d[1] <= c[1] + 1; ++d[1]) {
        for (d[0] = c[0] - 1; d[0] <= c[0] + 1; ++d[0]) {
          const std::uint32_t h = head(d);
          if (h != none) f(h);
        }
      }
    }
  }
}

template <int D>
inline typename nearest_index<D>::nearest nearest_index<D>::query(
    std::span<const real_point<D>> points, const real_point<D>& p) const {
  const cell c = cell_of(p);
  // The distance from p to the edge of the 3^D cells of side `side` around
  // cell `ck` of level `level`, less a margin for the rounding of p + L in
  // cell_of (far below any distance the walk resolves).
  const auto reach = [&](int level, const cell& ck) {
    const double side = cell_side * static_cast<double>(std::int64_t{1} << level);
    double r = std::numeric_limits<double>::infinity();
    for (int k = 0; k < D; ++k) {
      const double lo = static_cast<double>(ck[k] - 1) * side - half_;
      const double hi = static_cast<double>(ck[k] + 2) * side - half_;
      r = std::min(r, std::min(p[k] - lo, hi - p[k]));
    }
    return r - 1e-9;
  };
  double best2 = std::numeric_limits<double>::infinity();
  std::uint32_t best = none;
  for_each_near_cell(c, [&](std::uint32_t h) {
    for (std::uint32_t id = h; id != none; id = next_[id]) {
      const double d2 = distance2<D>(points[id], p);
      if (d2 < best2) {
        best2 = d2;
        best = id;
      }
    }
  });
  double bound = reach(0, c);
  if (best != none) {
    const double d = std::sqrt(best2);
    if (d <= bound) return {d, best};
    return {bound, none};
  }
  for (int level = 1; level <= static_cast<int>(levels_.size()); ++level) {
    cell ck;
    for (int k = 0; k < D; ++k) ck[k] = c[k] >> level;
    bool any = false;
    cell d;
    if constexpr (D == 2) {
      for (d[1] = ck[1] - 1; d[1] <= ck[1] + 1 && !any; ++d[1]) {
        for (d[0] = ck[0] - 1; d[0] <= ck[0] + 1 && !any; ++d[0]) any = occupied(level, d);
      }
    } else {
      for (d[2] = ck[2] - 1; d[2] <= ck[2] + 1 && !any; ++d[2]) {
        for (d[1] = ck[1] - 1; d[1] <= ck[1] + 1 && !any; ++d[1]) {
          for (d[0] = ck[0] - 1; d[0] <= ck[0] + 1 && !any; ++d[0]) any = occupied(level, d);
        }
      }
    }
    if (any) return {bound, none};
    bound = reach(level, ck);
  }
  return {bound, none};
}

template <int D>
inline std::size_t nearest_index<D>::bytes() const {
  std::size_t b = (directory_.capacity() + heads_.capacity() + next_.capacity()) * 4;
  for (const auto& level : levels_) b += level.capacity() * 8;
  return b;
}

extern template class nearest_index<2>;
extern template class nearest_index<3>;

}  // namespace dla::continuum
