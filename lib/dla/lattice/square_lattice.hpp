// square_lattice: which cells of the square lattice hold a particle, the
// occupancy storage the engine (dla_system) uses for the two-dimensional runs.
#pragma once

#include <cstddef>
#include <cstdint>

#include "dla/lattice/distance_map.hpp"
#include "dla/lattice/square_point.hpp"
#include "dla/lattice/window_cells.hpp"

namespace dla::lattice {

// The occupancy of the square lattice: a window of `grid_size` cells per axis,
// from -grid_size/2 to grid_size - grid_size/2 - 1, x fastest, on an unbounded
// lattice (see WindowCells): a run goes on as it would on an infinite lattice,
// whatever the window.
class square_lattice {
  // The window's shape: which positions have a cell, and where.
  struct Window {
    std::int32_t grid_size;
    std::int32_t half;

    bool in_window(square_point p) const {
      // Unsigned wrap-around turns the two-sided test into one comparison.
      const auto size = static_cast<std::uint32_t>(grid_size);
      const auto h = static_cast<std::uint32_t>(half);
      return static_cast<std::uint32_t>(p.x) + h < size &&
             static_cast<std::uint32_t>(p.y) + h < size;
    }
    std::int64_t index_of(square_point p) const {
      return static_cast<std::int64_t>(p.y + half) * grid_size + (p.x + half);
    }
  };

  struct Hash {
    std::size_t operator()(square_point p) const {
      std::uint64_t key =
          (std::uint64_t{static_cast<std::uint32_t>(p.x)} << 32) | static_cast<std::uint32_t>(p.y);
      key ^= key >> 33;
      key *= 0xFF51AFD7ED558CCDULL;
      key ^= key >> 33;
      return static_cast<std::size_t>(key);
    }
  };

  using Cells = WindowCells<square_point, Window, Hash>;

 public:
  using State = Cells::State;
  using bits = Cells::bits;
  // The bounds on the distance to the particles the engine's fast path keeps
  // beside this storage.
  using distance_map = square_distance_map;

  // A negative grid size is taken as 0: an empty window, every cell hashed.
  explicit square_lattice(std::int32_t grid_size) : cells_(window_of(grid_size)) {
    if (this->grid_size() > 0) origin_cell_ = cells_.cell_at(square_point::origin());
  }

  std::int32_t grid_size() const { return cells_.window().grid_size; }
  bool in_window(square_point p) const { return cells_.window().in_window(p); }
  // The cell of a position inside the window, x fastest.
  std::int64_t index_of(square_point p) const { return cells_.window().index_of(p); }

  bool is_occupied(square_point p) const { return cells_.is_occupied(p); }
  void occupy(square_point p) { cells_.occupy(p); }
  bits cell_bits(square_point p) const { return cells_.cell_bits(p); }

  // The same without the window test, for a position whose coordinates are
  // all within interior_extent() of the origin.
  bits cell_bits_inside(square_point p) const {
    return origin_cell_[static_cast<std::int64_t>(p.y) * grid_size() + p.x];
  }

  // The largest m such that every position with |x|, |y| <= m lies in the
  // window together with all its neighbours; negative when there is none.
  std::int64_t interior_extent() const {
    const std::int64_t low_side = cells_.window().half;
    const std::int64_t high_side = std::int64_t{grid_size()} - low_side - 1;
    return (low_side < high_side ? low_side : high_side) - 1;
  }

  std::size_t outside_count() const { return cells_.outside_count(); }

 private:
  static Cells window_of(std::int32_t grid_size) {
    const std::int32_t size = grid_size < 0 ? 0 : grid_size;
    return Cells(Window{size, size / 2},
                 static_cast<std::uint64_t>(size) * static_cast<std::uint64_t>(size));
  }

  Cells cells_;
  // The origin's cell, for reads that skip the offset by half the window.
  const bits* origin_cell_ = nullptr;
};

}  // namespace dla::lattice
