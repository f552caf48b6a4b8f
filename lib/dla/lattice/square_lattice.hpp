// The square lattice: `Position`, a lattice point with two signed 32-bit
// coordinates, and `VectorStorage`, which cells of the lattice hold a particle.
// Used by the engine (system/model) for the two-dimensional runs.
#pragma once

#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "csvrecord/csv_record.hpp"
#include "model/system/float_to_int.hpp"
#include "model/system/window_cells.hpp"

namespace model {

struct Position {
  std::int32_t x = 0;
  std::int32_t y = 0;

  // The coordinate changes of each direction, as wrapping 32-bit additions.
  struct Step {
    std::uint32_t dx;
    std::uint32_t dy;
  };
  static constexpr Step kSteps[4] = {{1u, 0u}, {~0u, 0u}, {0u, 1u}, {0u, ~0u}};

  // Directions in order: +x, -x, +y, -y.
  static constexpr std::uint32_t direction_count = 4;

  friend bool operator==(const Position&, const Position&) = default;

  static constexpr Position origin() { return {}; }

  // x² + y² in 32-bit integer arithmetic (wrapping, never undefined).
  constexpr std::int32_t squared_norm() const {
    const auto ux = static_cast<std::uint32_t>(x);
    const auto uy = static_cast<std::uint32_t>(y);
    return static_cast<std::int32_t>(ux * ux + uy * uy);
  }

  // The single-precision square root of the integer sum of squares.
  float distance() const { return std::sqrt(static_cast<float>(squared_norm())); }

  // Direction i moves coordinate i / 2 by +1 (i even) or -1 (i odd). The sums
  // wrap instead of overflowing; no run comes near the 32-bit limits.
  constexpr Position neighbour(std::uint32_t i) const {
    return {static_cast<std::int32_t>(static_cast<std::uint32_t>(x) + kSteps[i].dx),
            static_cast<std::int32_t>(static_cast<std::uint32_t>(y) + kSteps[i].dy)};
  }

  // A release point on the circle of `radius`: one uniform draw in [0, 1)
  // gives the angle. Everything is single precision (float π, float sin and
  // cos, float products), each coordinate truncated toward zero.
  template <typename R>
  static Position spawn_point(float radius, R& rng) {
    const float u = rng.uniform_float(0.0f, 1.0f);
    const float theta = (u + u) * kPi;
    return {saturating_to_i32(radius * std::cos(theta)),
            saturating_to_i32(radius * std::sin(theta))};
  }

  // Columns of the positions file.
  static constexpr std::array<std::string_view, 2> field_names() { return {"x", "y"}; }
  std::array<csvrecord::FieldValue, 2> field_values() const { return {x, y}; }
};

// The occupancy of the square lattice: a window of `grid_size` cells per axis,
// from -grid_size/2 to grid_size - grid_size/2 - 1, x fastest, on an unbounded
// lattice (see WindowCells): a run goes on as it would on an infinite lattice,
// whatever the window.
class VectorStorage {
  // The window's shape: which positions have a cell, and where.
  struct Window {
    std::int32_t grid_size;
    std::int32_t half;

    bool in_window(Position p) const {
      // Unsigned wrap-around turns the two-sided test into one comparison.
      const auto size = static_cast<std::uint32_t>(grid_size);
      const auto h = static_cast<std::uint32_t>(half);
      return static_cast<std::uint32_t>(p.x) + h < size &&
             static_cast<std::uint32_t>(p.y) + h < size;
    }
    std::int64_t index_of(Position p) const {
      return static_cast<std::int64_t>(p.y + half) * grid_size + (p.x + half);
    }
  };

  struct Hash {
    std::size_t operator()(Position p) const {
      std::uint64_t key =
          (std::uint64_t{static_cast<std::uint32_t>(p.x)} << 32) | static_cast<std::uint32_t>(p.y);
      key ^= key >> 33;
      key *= 0xFF51AFD7ED558CCDULL;
      key ^= key >> 33;
      return static_cast<std::size_t>(key);
    }
  };

  using Cells = WindowCells<Position, Window, Hash>;

 public:
  using State = Cells::State;
  using Bits = Cells::Bits;

  // A negative grid size is taken as 0: an empty window, every cell hashed.
  explicit VectorStorage(std::int32_t grid_size) : cells_(window_of(grid_size)) {
    if (this->grid_size() > 0) origin_cell_ = cells_.cell_at(Position::origin());
  }

  std::int32_t grid_size() const { return cells_.window().grid_size; }
  bool in_window(Position p) const { return cells_.window().in_window(p); }
  // The cell of a position inside the window, x fastest.
  std::int64_t index_of(Position p) const { return cells_.window().index_of(p); }

  bool is_occupied(Position p) const { return cells_.is_occupied(p); }
  void occupy(Position p) { cells_.occupy(p); }
  Bits cell_state(Position p) const { return cells_.cell_state(p); }

  // The same without the window test, for a position whose coordinates are
  // all within interior_extent() of the origin.
  Bits cell_state_inside(Position p) const {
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
  const Bits* origin_cell_ = nullptr;
};

}  // namespace model
