// nearest_index<D>: the distance from a point to the nearest particle centre
// of a growing continuum aggregate (D = 2 or 3), exact in the near field and
// a safe lower bound farther out, for up to 2^32 - 1 particles.
//
// Cells: a grid of cells of side 2 (particle diameters) holding each
// particle in a singly linked list (a 32-bit head per cell, a 32-bit link per
// particle). The cells come in blocks of 16^D, allocated when a particle first
// lands in one, so empty space costs one 32-bit directory entry per block.
// The 3^D cells around a point reach at least 2 from it in every direction.
// Near and middle field: a distance field over the same cells, one byte
// each, floor(8 d) with d the distance from the cell's centre to the nearest
// particle centre, capped at 8 (3D) or 16 (2D) diameters; kept in blocks of
// 16^D cells where a value falls below the cap, and lowered around each new
// particle (skipping the cells an earlier neighbour holds lower already). A
// query reads its cell's value v and returns v / 8 - o, o its distance to the
// cell's centre: a lower bound within 2 o + 1/8 of the truth, in one memory
// read. Below 4 diameters it also scans the 3^D cells around it, and when
// the nearest centre among them lies within their reach (at least 2) it is
// the nearest of all, found exactly.
// Beyond the field's cap, a distance map over cells of side 8 (2D) or 4 (3D), one byte
// each: the Chebyshev distance, in such cells, to the nearest one holding a
// particle, capped at 16, updated when a cell first gets one. A value v >= 2
// says the cube of cells within v - 1 is empty: the distance to its edge is
// the bound returned.
// Far field (and the map's 0, 1 and cap): occupancy bitmaps of cells of side
// 2 * 2^k, k = 1, 2, ..., each level a quarter (an eighth) of the one below.
// At the first level k whose 3^D cells around the point are not all empty,
// centres can lie only in the occupied ones: the distance from the point to
// the nearest occupied cell inside them (in 2D found two levels down by a
// pruned descent), or to the edge of the neighbourhood when that is nearer,
// and never less than the edge of the empty neighbourhood one level down, is
// the bound returned: the radius of a disk (ball) that holds no centre.
// The grid spans [-L, L)^D with L a power of two chosen from the largest
// coordinate alone, so an index rebuilt from the same particles (a resumed
// run) answers every query with the same bits. It doubles L and is rebuilt
// when a particle lands within 2 of its edge. Points outside it are served
// too (the cells there are empty).
//
// The field's cells sit at even coordinates whatever L is, so doubling L
// keeps its blocks and adds only the values of the particles near the old
// edge; the rest is rebuilt.
//
// Memory per particle: its centre and link (24 bytes in 2D, 32 in 3D), the blocks the aggregate
// touches (a 16^D block of heads is 1 KiB in 2D, 16 KiB in 3D; of field values 256 B and 4 KiB),
// the directories (4 bytes each per 32^D of space spanned), the map and the bitmaps (1/3 bit (1/7
// bit in 3D) per cell of side 2 spanned); the positions themselves are the caller's.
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

  // Room for this many particles, so that growth does not reallocate.
  void reserve(std::size_t particles) { nodes_.reserve(particles); }

  // Indexes all of `points`, replacing what was there.
  void build(std::span<const real_point<D>> points);

  // Adds points[id], which must be the particle after the last one indexed;
  // `points` are all the particles so far.
  void insert(std::span<const real_point<D>> points, std::uint32_t id);

  nearest query(const real_point<D>& p) const;

  // Calls f(id, centre) for every particle whose cell lies in the 3^D cells
  // around p: every centre within 2 of p is among them.
  template <typename F>
  void for_each_near(const real_point<D>& p, F&& f) const {
    for_each_near_cell(cell_of(p), [&](std::uint32_t head) {
      for (std::uint32_t id = head; id != none; id = nodes_[id].next) f(id, nodes_[id].centre);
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
  // Calls f on each of the 3^D cells around c.
  template <typename F>
  static void for_each_cell3(const cell& c, F&& f);
  double box_distance2(const real_point<D>& p, int level, const cell& c) const;
  // The nearest centre among the 3^D cells around p's cell c, when it lies
  // within reach0 (the distance to their edge); else {reach0, none}, and
  // `any` says whether the cells hold a centre at all.
  nearest near_cells(const real_point<D>& p, const cell& c, double reach0, bool& any) const;
  // Lowers best2 to the squared distance from p to the nearest occupied
  // cell of level `floor` inside the occupied cell c of `level`, where that
  // is closer.
  void nearest_box(const real_point<D>& p, int level, int floor, const cell& c,
                   double& best2) const;

  std::int64_t n_ = 0;  // cells per axis, a power of two
  double half_ = 0;     // L = n * cell_side / 2
  std::int64_t blocks_per_axis_ = 0;
  std::vector<std::uint32_t> directory_;  // block number + 1, 0 for none
  std::vector<std::uint32_t> heads_;      // block_cells heads per block
  // Each particle's centre beside its link, so that walking a cell's list
  // reads one place in memory per particle.
  struct node {
    real_point<D> centre;
    std::uint32_t next;
  };
  std::vector<node> nodes_;
  std::vector<std::vector<std::uint64_t>> levels_;  // levels_[k - 1]: level k bits
  // The distance map: for each cell of level map_level (side 8 in 2D, 4 in
  // 3D), the Chebyshev distance in such cells to the nearest occupied one,
  // capped at map_cap; and how many levels the far-field descent goes down
  // (in 3D, with 8 children a cell, descending costs more than it saves).
  static constexpr int map_level = D == 3 ? 1 : 2;
  static constexpr int descent = D == 3 ? 0 : 2;
  static constexpr std::uint8_t map_cap = 16;
  std::vector<std::uint8_t> map_;
  void mark_map(const cell& mc);
  // The distance field: for each cell of side 2 within field_reach of a
  // centre, floor(8 x the distance from the cell's centre to the nearest
  // particle centre), capped at field_cap; cells farther hold field_cap.
  // Stored in blocks of 16^D cells as the heads are, allocated where a value
  // falls below the cap.
  static constexpr double field_unit = 0.125;
  static constexpr int field_cap = D == 3 ? 64 : 128;
  static constexpr double field_reach = field_cap * field_unit;
  // Below this value a query also looks at the particles of its 3^D cells.
  static constexpr int field_near = 32;
  std::vector<std::uint32_t> field_directory_;  // block number + 1, 0 for none
  std::vector<std::uint8_t> field_;             // block_cells values per block
  // Lowers the field's values within field_reach of points[id], skipping
  // the cells that an earlier particle near it holds lower already.
  void field_add(std::span<const real_point<D>> points, std::uint32_t id);
  // The field's value at cell c of the grid (field_cap where no block is).
  int field_at(const cell& c) const;
  // Indexes points again in a grid of n cells a side, keeping the field's
  // blocks (its cells do not move with the grid's half-width).
  void regrow(std::span<const real_point<D>> points, std::int64_t n);
  double extent_ = 0;  // the largest |coordinate| indexed
};

// ---- implementation (inline: the walk calls into it on every move) ----

// floor and ceil as integers, without the library call (exact for every
// double of magnitude below 2^62).
inline std::int64_t floor_to_int(double x) {
  auto t = static_cast<std::int64_t>(x);
  if (static_cast<double>(t) > x) --t;
  return t;
}
inline std::int64_t ceil_to_int(double x) {
  auto t = static_cast<std::int64_t>(x);
  if (static_cast<double>(t) < x) ++t;
  return t;
}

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
  field_directory_.assign(blocks, 0);
  field_.clear();
  levels_.clear();
  {
    std::size_t cells = 1;
    for (int k = 0; k < D; ++k) cells *= static_cast<std::size_t>(n_ >> map_level);
    map_.assign(cells, map_cap);
  }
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
  nodes_.assign(points.size(), node{{}, none});
  for (std::uint32_t id = 0; id < points.size(); ++id) link(points, id);
  for (std::uint32_t id = 0; id < points.size(); ++id) field_add(points, id);
}

template <int D>
inline void nearest_index<D>::regrow(std::span<const real_point<D>> points, std::int64_t n) {
  const std::int64_t old_blocks = blocks_per_axis_;
  const double old_half = half_;
  std::vector<std::uint32_t> old_directory = std::move(field_directory_);
  std::vector<std::uint8_t> kept = std::move(field_);
  reset(n);
  field_ = std::move(kept);
  // The grid doubles about the origin: old block b is new block b + B / 2
  // along each axis (B the old blocks per axis).
  const std::int64_t shift = old_blocks / 2;
  for (std::size_t b = 0; b < old_directory.size(); ++b) {
    if (old_directory[b] == 0) continue;
    std::size_t rest = b, at = 0, stride = 1;
    for (int k = 0; k < D; ++k) {
      const auto coordinate =
          static_cast<std::int64_t>(rest % static_cast<std::size_t>(old_blocks));
      rest /= static_cast<std::size_t>(old_blocks);
      at += static_cast<std::size_t>(coordinate + shift) * stride;
      stride *= static_cast<std::size_t>(blocks_per_axis_);
    }
    field_directory_[at] = old_directory[b];
  }
  nodes_.assign(points.size(), node{{}, none});
  for (std::uint32_t id = 0; id < points.size(); ++id) link(points, id);
  // Cells outside the old grid have values only from the particles within
  // field_reach of its edge (and the newest).
  const double edge = old_half - 1.0 - field_reach - 1.0;
  for (std::uint32_t id = 0; id < points.size(); ++id) {
    bool near_edge = id + 1 == points.size();
    for (double x : points[id]) near_edge = near_edge || std::fabs(x) >= edge;
    if (near_edge) field_add(points, id);
  }
}

template <int D>
inline void nearest_index<D>::field_add(std::span<const real_point<D>> points, std::uint32_t id) {
  const real_point<D>& centre = points[id];
  // Every earlier particle j has lowered every cell within its reach to at
  // most floor(8 |q - c_j|). Where a cell's centre q is nearer c_j than this
  // centre c, by far more than rounding (|q - c|^2 - |q - c_j|^2 > 2 eta,
  // i.e. (q - m_j) . (c - c_j) < -eta with m_j the midpoint), this
  // particle's value cannot be the lower one, and the cell is skipped: along
  // a row the cells kept are an interval, cut by each earlier particle of
  // the 3^D cells around c. Skipping changes no value: the field is the
  // same as without it, whatever the order of the particles.
  constexpr double eta = 1e-6;
  struct plane {
    real_point<D> normal, mid;
  };
  std::array<plane, 32> planes;
  std::size_t n_planes = 0;
  for_each_near(centre, [&](std::uint32_t j, const real_point<D>& cj) {
    if (j >= id || n_planes == planes.size()) return;
    plane& h = planes[n_planes++];
    for (int k = 0; k < D; ++k) {
      h.normal[k] = centre[k] - cj[k];
      h.mid[k] = 0.5 * (centre[k] + cj[k]);
    }
  });
  // Cells whose centre 2i + 1 - L lies within field_reach of the centre,
  // along each axis, clipped to the grid.
  cell lo, hi;
  for (int k = 0; k < D; ++k) {
    const double a = (centre[k] + half_ - field_reach - 1.0) * 0.5;
    const double b = (centre[k] + half_ + field_reach - 1.0) * 0.5;
    lo[k] = std::max<std::int64_t>(0, ceil_to_int(a) - 1);
    hi[k] = std::min<std::int64_t>(n_ - 1, floor_to_int(b) + 1);
    if (lo[k] > hi[k]) return;
  }
  const auto offset = [&](int k, std::int64_t i) {
    return (static_cast<double>(2 * i + 1) - half_) - centre[k];
  };
  constexpr double reach2 = field_reach * field_reach;
  // One row along x at fixed y (and z), s the squares of the other offsets:
  // its cells within field_reach take min(v, floor(8 d)), a function of the
  // cell and the centre alone, so the values do not depend on the order in
  // which the particles come.
  const auto row = [&](cell at, double s) {
    if (!(s < reach2)) return;
    const double w = std::sqrt(reach2 - s);
    // (One cell wider each side than the rounded bounds say: the cells
    // beyond the reach keep their values.)
    double a = (centre[0] + half_ - w - 1.0) * 0.5;
    double b = (centre[0] + half_ + w - 1.0) * 0.5;
    // Each plane keeps the cells with (q - m) . n >= -eta: with q_x = 2x + 1 - L,
    // x n_x >= t, t = (-eta - (rest of the dot product) - (1 - L - m_x) n_x) / 2.
    for (std::size_t h = 0; h < n_planes && a <= b; ++h) {
      const plane& pl = planes[h];
      double rest = 0;
      for (int k = 1; k < D; ++k) {
        rest += ((static_cast<double>(2 * at[k] + 1) - half_) - pl.mid[k]) * pl.normal[k];
      }
      const double t = (-eta - rest - ((1.0 - half_) - pl.mid[0]) * pl.normal[0]) * 0.5;
      if (pl.normal[0] > 0) {
        a = std::max(a, t / pl.normal[0]);
      } else if (pl.normal[0] < 0) {
        b = std::min(b, t / pl.normal[0]);
      } else if (t > 0) {
        return;
      }
    }
    if (!(a <= b + 2.0)) return;
    const std::int64_t x_lo = std::max<std::int64_t>(lo[0], ceil_to_int(a) - 1);
    const std::int64_t x_hi = std::min<std::int64_t>(hi[0], floor_to_int(b) + 1);
    for (std::int64_t x0 = x_lo; x0 <= x_hi;) {
      // The part of the row in one block.
      const std::int64_t x1 = std::min(x_hi, (x0 | (block_side - 1)));
      at[0] = x0;
      std::size_t block = 0, local = 0;
      for (int k = D - 1; k >= 0; --k) {
        block = block * static_cast<std::size_t>(blocks_per_axis_) +
                static_cast<std::size_t>(at[k] >> block_log2);
        local = (local << block_log2) | static_cast<std::size_t>(at[k] & (block_side - 1));
      }
      std::uint32_t& b = field_directory_[block];
      if (b == 0) {
        field_.resize(field_.size() + block_cells, static_cast<std::uint8_t>(field_cap));
        b = static_cast<std::uint32_t>(field_.size() / block_cells);
      }
      std::uint8_t* values = &field_[(b - 1) * block_cells + local];
      for (std::int64_t i = 0; i <= x1 - x0; ++i) {
        const double dx = offset(0, x0 + i);
        const double f = std::min(8.0 * std::sqrt(s + dx * dx), double{field_cap});
        const auto u = static_cast<std::uint8_t>(static_cast<int>(f));
        values[i] = std::min(values[i], u);
      }
      x0 = x1 + 1;
    }
  };
  cell at{};
  if constexpr (D == 2) {
    for (std::int64_t y = lo[1]; y <= hi[1]; ++y) {
      const double dy = offset(1, y);
      at[1] = y;
      row(at, dy * dy);
    }
  } else {
    for (std::int64_t z = lo[2]; z <= hi[2]; ++z) {
      const double dz = offset(2, z);
      at[2] = z;
      for (std::int64_t y = lo[1]; y <= hi[1]; ++y) {
        const double dy = offset(1, y);
        at[1] = y;
        row(at, dz * dz + dy * dy);
      }
    }
  }
}

template <int D>
inline int nearest_index<D>::field_at(const cell& c) const {
  std::size_t block = 0, local = 0;
  for (int k = D - 1; k >= 0; --k) {
    block = block * static_cast<std::size_t>(blocks_per_axis_) +
            static_cast<std::size_t>(c[k] >> block_log2);
    local = (local << block_log2) | static_cast<std::size_t>(c[k] & (block_side - 1));
  }
  const std::uint32_t b = field_directory_[block];
  if (b == 0) return field_cap;
  return field_[(b - 1) * block_cells + local];
}

template <int D>
inline void nearest_index<D>::insert(std::span<const real_point<D>> points, std::uint32_t id) {
  double extent = extent_;
  for (double x : points[id]) extent = std::max(extent, std::fabs(x));
  if (const std::int64_t n = nearest_index_cells_for(extent); n != n_) {
    extent_ = extent;
    regrow(points.first(id + std::size_t{1}), n);
    return;
  }
  extent_ = extent;
  if (nodes_.size() <= id) {
    nodes_.resize(id + std::size_t{1}, node{{}, none});
  }
  link(points, id);
  field_add(points, id);
}

template <int D>
inline void nearest_index<D>::link(std::span<const real_point<D>> points, std::uint32_t id) {
  const cell c = cell_of(points[id]);
  std::uint32_t* slot = head_slot(c);
  nodes_[id] = {points[id], *slot};
  *slot = id;
  cell mc;
  for (int k = 0; k < D; ++k) mc[k] = c[k] >> map_level;
  if (!occupied(map_level, mc)) mark_map(mc);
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
    c[k] = floor_to_int((p[k] + half_) * (1.0 / cell_side));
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
inline void nearest_index<D>::for_each_cell3(const cell& c, F&& f) {
  cell d;
  if constexpr (D == 2) {
    for (d[1] = c[1] - 1; d[1] <= c[1] + 1; ++d[1]) {
      for (d[0] = c[0] - 1; d[0] <= c[0] + 1; ++d[0]) f(d);
    }
  } else {
    for (d[2] = c[2] - 1; d[2] <= c[2] + 1; ++d[2]) {
      for (d[1] = c[1] - 1; d[1] <= c[1] + 1; ++d[1]) {
        for (d[0] = c[0] - 1; d[0] <= c[0] + 1; ++d[0]) f(d);
      }
    }
  }
}

template <int D>
template <typename F>
inline void nearest_index<D>::for_each_near_cell(const cell& c, F&& f) const {
  // Most often the 3^D cells lie in one block: look it up once.
  bool one_block = true;
  std::size_t block = 0, local = 0;
  for (int k = D - 1; k >= 0; --k) {
    const std::int64_t lo = c[k] - 1, hi = c[k] + 1;
    one_block = one_block && lo >= 0 && hi < n_ && (lo >> block_log2) == (hi >> block_log2);
    block = block * static_cast<std::size_t>(blocks_per_axis_) +
            static_cast<std::size_t>(lo >> block_log2);
    local = (local << block_log2) | static_cast<std::size_t>(lo & (block_side - 1));
  }
  if (!one_block) {
    for_each_cell3(c, [&](const cell& d) {
      const std::uint32_t h = head(d);
      if (h != none) f(h);
    });
    return;
  }
  const std::uint32_t b = directory_[block];
  if (b == 0) return;
  const std::uint32_t* heads = &heads_[(b - 1) * block_cells + local];
  constexpr std::size_t row = block_side, plane = block_side * block_side;
  for (std::size_t z = 0; z < (D == 3 ? 3 : 1); ++z) {
    for (std::size_t y = 0; y < 3; ++y) {
      const std::uint32_t* r = heads + z * plane + y * row;
      for (std::size_t x = 0; x < 3; ++x) {
        if (r[x] != none) f(r[x]);
      }
    }
  }
}

template <int D>
inline void nearest_index<D>::mark_map(const cell& mc) {
  // The map holds the capped Chebyshev distance to the occupied cells, which
  // changes by at most 1 between neighbouring cells. The new cell lowers the
  // values ring by ring (ring r: the cells at Chebyshev distance r from it);
  // once a ring keeps all its values, every cell of the next ring has a
  // neighbour on it holding at most r, so holds at most r + 1 already, and so
  // on outwards: the update stops there, with the values a full pass gives.
  const std::int64_t m = n_ >> map_level;
  const auto lower = [](std::uint8_t& v, std::int64_t r) {
    if (v <= r) return false;
    v = static_cast<std::uint8_t>(r);
    return true;
  };
  for (std::int64_t r = 0; r < map_cap; ++r) {
    cell lo, hi;
    for (int k = 0; k < D; ++k) {
      lo[k] = std::max<std::int64_t>(0, mc[k] - r);
      hi[k] = std::min<std::int64_t>(m - 1, mc[k] + r);
    }
    bool changed = false;
    // A row of the ring along x: all of it when another coordinate is at
    // distance r, else its two ends.
    const auto row = [&](std::uint8_t* cells, bool whole) {
      if (whole) {
        for (std::int64_t x = lo[0]; x <= hi[0]; ++x) changed = lower(cells[x], r) || changed;
        return;
      }
      if (mc[0] - r >= 0) changed = lower(cells[mc[0] - r], r) || changed;
      if (r > 0 && mc[0] + r < m) changed = lower(cells[mc[0] + r], r) || changed;
    };
    if constexpr (D == 2) {
      for (std::int64_t y = lo[1]; y <= hi[1]; ++y) {
        row(&map_[static_cast<std::size_t>(y * m)], y == mc[1] - r || y == mc[1] + r);
      }
    } else {
      for (std::int64_t z = lo[2]; z <= hi[2]; ++z) {
        const bool z_edge = z == mc[2] - r || z == mc[2] + r;
        for (std::int64_t y = lo[1]; y <= hi[1]; ++y) {
          row(&map_[static_cast<std::size_t>((z * m + y) * m)],
              z_edge || y == mc[1] - r || y == mc[1] + r);
        }
      }
    }
    if (!changed) return;
  }
}

template <int D>
inline typename nearest_index<D>::nearest nearest_index<D>::query(const real_point<D>& p) const {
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
  // The field first: with v its value at p's cell and o the distance from p
  // to the cell's centre, no centre lies within v / 8 - o of p (the distance
  // to the nearest centre changes by at most o between the two points).
  // Below field_near the exact answer of the 3^D cells is sought as well;
  // at the cap the coarser structures below may do better.
  bool inside = true;
  for (int k = 0; k < D; ++k) inside = inside && c[k] >= 0 && c[k] < n_;
  double field_bound = 0;
  if (inside) {
    const int v = field_at(c);
    double o2 = 0;
    for (int k = 0; k < D; ++k) {
      const double o = p[k] - (static_cast<double>(2 * c[k] + 1) - half_);
      o2 += o * o;
    }
    field_bound = static_cast<double>(v) * field_unit - std::sqrt(o2) - 1e-9;
    if (v < field_near) {
      // The 3^D cells give the nearest centre when it lies within their
      // reach, else that reach; the same answer comes without them when the
      // field's bound is beyond the reach.
      const double reach0 = reach(0, c);
      if (field_bound >= reach0) return {field_bound, none};
      bool any = false;
      const nearest near = near_cells(p, c, reach0, any);
      if (near.particle != none) return near;
      return {std::max(field_bound, near.distance), none};
    }
    if (v < field_cap) return {field_bound, none};
  }
  // Then the distance map: at a map value v >= 2 every cell of level
  // map_level within v - 1 of p's is empty, and the nearest centre lies
  // beyond the cube they make. (At the cap the search below may do better.)
  {
    const std::int64_t m = n_ >> map_level;
    cell mc;
    bool inside = true;
    std::size_t at = 0;
    for (int k = D - 1; k >= 0; --k) {
      mc[k] = c[k] >> map_level;
      inside = inside && mc[k] >= 0 && mc[k] < m;
      at = at * static_cast<std::size_t>(m) + static_cast<std::size_t>(mc[k]);
    }
    if (inside) {
      const std::int64_t v = map_[at];
      if (v >= 2 && v < map_cap) {
        const double side = cell_side * static_cast<double>(std::int64_t{1} << map_level);
        double r = std::numeric_limits<double>::infinity();
        for (int k = 0; k < D; ++k) {
          const double lo = static_cast<double>(mc[k] - (v - 1)) * side - half_;
          const double hi = static_cast<double>(mc[k] + v) * side - half_;
          r = std::min(r, std::min(p[k] - lo, hi - p[k]));
        }
        return {std::max(field_bound, r - 1e-9), none};
      }
    }
  }
  double bound = reach(0, c);
  if (!inside) {
    // (Inside, the field's cap says the 3^D cells hold no centre.)
    bool any = false;
    const nearest near = near_cells(p, c, bound, any);
    if (any) return near;
  }
  for (int level = 1; level <= static_cast<int>(levels_.size()); ++level) {
    cell ck;
    for (int k = 0; k < D; ++k) ck[k] = c[k] >> level;
    bool any = false;
    for_each_cell3(ck, [&](const cell& e) { any = any || occupied(level, e); });
    if (any) {
      // Centres lie only in occupied cells: the distance from p to the
      // nearest occupied cell two levels down within this neighbourhood (or
      // to the neighbourhood's edge) bounds theirs from below, found by a
      // pruned descent through the occupied cells. (Descending further
      // tightens the bound less than it costs.)
      double best2 = reach(level, ck);
      best2 = best2 * best2;
      for_each_cell3(ck, [&](const cell& e) {
        if (occupied(level, e)) nearest_box(p, level, std::max(1, level - descent), e, best2);
      });
      return {std::max({field_bound, bound, std::sqrt(best2) - 1e-9}), none};
    }
    bound = reach(level, ck);
  }
  return {std::max(field_bound, bound), none};
}

template <int D>
inline typename nearest_index<D>::nearest nearest_index<D>::near_cells(const real_point<D>& p,
                                                                       const cell& c, double reach0,
                                                                       bool& any) const {
  double best2 = std::numeric_limits<double>::infinity();
  std::uint32_t best = none;
  for_each_near_cell(c, [&](std::uint32_t h) {
    for (std::uint32_t id = h; id != none; id = nodes_[id].next) {
      const double d2 = distance2<D>(nodes_[id].centre, p);
      if (d2 < best2) {
        best2 = d2;
        best = id;
      }
    }
  });
  any = best != none;
  if (any) {
    const double d = std::sqrt(best2);
    if (d <= reach0) return {d, best};
  }
  return {reach0, none};
}

template <int D>
inline double nearest_index<D>::box_distance2(const real_point<D>& p, int level,
                                              const cell& c) const {
  const double side = cell_side * static_cast<double>(std::int64_t{1} << level);
  double s = 0;
  for (int k = 0; k < D; ++k) {
    const double lo = static_cast<double>(c[k]) * side - half_;
    const double hi = static_cast<double>(c[k] + 1) * side - half_;
    const double gap = p[k] < lo ? lo - p[k] : (p[k] > hi ? p[k] - hi : 0.0);
    s += gap * gap;
  }
  return s;
}

template <int D>
inline void nearest_index<D>::nearest_box(const real_point<D>& p, int level, int floor,
                                          const cell& c, double& best2) const {
  const double d2 = box_distance2(p, level, c);
  if (!(d2 < best2)) return;
  if (level == floor) {
    best2 = d2;
    return;
  }
  for (int child = 0; child < (1 << D); ++child) {
    cell e;
    for (int k = 0; k < D; ++k) e[k] = 2 * c[k] + ((child >> k) & 1);
    if (occupied(level - 1, e)) nearest_box(p, level - 1, floor, e, best2);
  }
}

template <int D>
inline std::size_t nearest_index<D>::bytes() const {
  std::size_t b =
      (directory_.capacity() + heads_.capacity()) * 4 + nodes_.capacity() * sizeof(node);
  for (const auto& level : levels_) b += level.capacity() * 8;
  b += map_.capacity() + field_directory_.capacity() * 4 + field_.capacity();
  return b;
}

extern template class nearest_index<2>;
extern template class nearest_index<3>;

}  // namespace dla::continuum
