// The D-dimensional lattice: `nd_point<D>`, a lattice point with D signed
// 32-bit coordinates, and `nd_lattice<D>`, which cells hold a particle.
// The program uses them with D = 3 for the cubic-lattice runs; the
// two-dimensional-only build leaves this file out.
#pragma once

#include <cstddef>
#include <cstdint>
#include <type_traits>

#include "dla/lattice/distance_map.hpp"
#include "dla/lattice/nd_point.hpp"
#include "dla/lattice/paged_cells.hpp"
#include "dla/lattice/window_cells.hpp"
#include "dla/lattice/zeroed_cells.hpp"
#include "dla/memory/allocation_failure.hpp"

namespace dla::lattice {

// The occupancy of the D-dimensional lattice, the counterpart of square_lattice:
// a window of grid_size^D cells (coordinates -grid_size/2 to
// grid_size - grid_size/2 - 1 on every axis, coordinate 0 fastest) on an
// unbounded lattice (see WindowCells). The cells are paged: the 1600^3 window
// takes memory and address space only for the pages that hold particles or
// their neighbours' flags, and a walker in empty space reads the shared zero
// page. `Array` = ZeroedCells keeps the whole window in one flat mapping
// instead, for comparisons.
template <std::size_t D, template <typename> class Array = PagedCells>
class nd_lattice {
 public:
  using Point = nd_point<D>;
  // The bounds on the distance to the particles the engine's fast path keeps
  // beside this storage; only the cubic lattice has them (void: none).
  using distance_map = std::conditional_t<D == 3, cubic_distance_map, void>;

 private:
  // The window's shape: which positions have a cell, and where.
  struct Window {
    std::uint32_t grid_size;
    std::uint32_t half;
    std::array<std::uint32_t, D> strides;  // grid_size^k in unsigned 32-bit arithmetic

    bool in_window(const Point& p) const {
      for (std::int32_t c : p.r) {
        const std::int64_t shifted = std::int64_t{c} + half;
        if (shifted < 0 || shifted >= std::int64_t{grid_size}) return false;
      }
      return true;
    }
    // The sum of (r_k + h) * grid_size^k.
    std::int64_t index_of(const Point& p) const {
      std::uint64_t index = 0;
      for (std::size_t k = 0; k < D; ++k) {
        index += static_cast<std::uint64_t>(std::int64_t{p.r[k]} + half) * strides[k];
      }
      return static_cast<std::int64_t>(index);
    }
  };

  struct Hash {
    std::size_t operator()(const Point& p) const {
      std::uint64_t key = 0;
      for (std::int32_t c : p.r) {
        key = (key ^ static_cast<std::uint32_t>(c)) * 0x9E3779B97F4A7C15ULL;
        key ^= key >> 29;
      }
      return static_cast<std::size_t>(key);
    }
  };

  using Cells = WindowCells<Point, Window, Hash, Array>;

 public:
  using State = typename Cells::State;
  using bits = typename Cells::bits;

  explicit nd_lattice(std::uint32_t grid_size)
      : cells_(window_of(grid_size), cell_count(grid_size)) {
    if (grid_size > 0) origin_index_ = cells_.window().index_of(Point::origin());
  }

  std::uint32_t grid_size() const { return cells_.window().grid_size; }
  bool in_window(const Point& p) const { return cells_.window().in_window(p); }
  // The cell of a position inside the window.
  std::int64_t index_of(const Point& p) const { return cells_.window().index_of(p); }

  bool is_occupied(const Point& p) const { return cells_.is_occupied(p); }
  void occupy(const Point& p) { cells_.occupy(p); }
  bits cell_bits(const Point& p) const { return cells_.cell_bits(p); }

  // The same without the window test, for a position whose coordinates are
  // all within interior_extent() of the origin.
  bits cell_bits_inside(const Point& p) const {
    const auto& strides = cells_.window().strides;
    std::int64_t offset = 0;
    for (std::size_t k = 0; k < D; ++k) offset += std::int64_t{p.r[k]} * strides[k];
    return cells_.cells()[static_cast<std::uint64_t>(origin_index_ + offset)];
  }

  // The largest m such that every position with all |r_k| <= m lies in the
  // window together with all its neighbours; negative when there is none.
  std::int64_t interior_extent() const {
    const std::int64_t h = cells_.window().half;
    const std::int64_t high_side = std::int64_t{grid_size()} - h - 1;
    return (h < high_side ? h : high_side) - 1;
  }

  std::size_t outside_count() const { return cells_.outside_count(); }

 private:
  static Window window_of(std::uint32_t grid_size) {
    Window window{grid_size, grid_size >> 1, {}};
    std::uint32_t stride = 1;
    for (std::size_t k = 0; k < D; ++k) {
      window.strides[k] = stride;
      stride *= grid_size;  // unsigned 32-bit, as the index formula has it
    }
    return window;
  }

  // grid_size^D cells; a count beyond 64 bits can never be allocated.
  static std::uint64_t cell_count(std::uint32_t grid_size) {
    std::uint64_t count = 1;
    for (std::size_t k = 0; k < D; ++k) {
      if (grid_size != 0 && count > UINT64_MAX / grid_size)
        dla::memory::allocation_failed(UINT64_MAX);
      count *= grid_size;
    }
    return count;
  }

  Cells cells_;
  // The origin's cell index, for reads that skip the offset by half the window.
  std::int64_t origin_index_ = 0;
};

}  // namespace dla::lattice
