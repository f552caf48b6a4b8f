// The D-dimensional lattice: `NDPosition<D>`, a lattice point with D signed
// 32-bit coordinates, and `NDVectorStorage<D>`, which cells hold a particle.
// The program uses them with D = 3 for the cubic-lattice runs; the
// two-dimensional-only build leaves this file out.
#pragma once

#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "csvrecord/csv_record.hpp"
#include "dla/paged/paged_cells.hpp"
#include "model/system/float_to_int.hpp"
#include "model/system/window_cells.hpp"

namespace model {

namespace detail {

// "r0", "r1", ...: the column names of a D-dimensional positions file, kept in
// static storage so that field_names() can hand out views of them.
template <std::size_t D>
struct NDFieldNames {
  static constexpr std::size_t digits(std::size_t n) { return n < 10 ? 1 : 1 + digits(n / 10); }
  static constexpr std::size_t kWidth = 1 + digits(D - 1);

  char text[D][kWidth + 1] = {};
  std::size_t length[D] = {};

  constexpr NDFieldNames() {
    for (std::size_t k = 0; k < D; ++k) {
      text[k][0] = 'r';
      const std::size_t n = digits(k);
      std::size_t value = k;
      for (std::size_t j = n; j > 0; --j) {
        text[k][j] = static_cast<char>('0' + value % 10);
        value /= 10;
      }
      length[k] = n + 1;
    }
  }
};

template <std::size_t D>
inline constexpr NDFieldNames<D> kNDFieldNames{};

}  // namespace detail

template <std::size_t D>
struct NDPosition {
  static_assert(D >= 1);

  // Coordinate 0 to D - 1 (x, y, z for D = 3).
  std::array<std::int32_t, D> r{};

  // Directions in order: +r0, -r0, +r1, -r1, ...
  static constexpr std::uint32_t direction_count = static_cast<std::uint32_t>(2 * D);

  friend bool operator==(const NDPosition&, const NDPosition&) = default;

  static constexpr NDPosition origin() { return {}; }

  // The sum of squared coordinates in 32-bit integer arithmetic (wrapping),
  // in coordinate order.
  constexpr std::int32_t squared_norm() const {
    std::uint32_t sum = 0;
    for (std::int32_t c : r) {
      const auto u = static_cast<std::uint32_t>(c);
      sum += u * u;
    }
    return static_cast<std::int32_t>(sum);
  }

  // The single-precision square root of the integer sum of squares.
  float distance() const { return std::sqrt(static_cast<float>(squared_norm())); }

  // Direction i moves coordinate i / 2 by +1 (i even) or -1 (i odd).
  constexpr NDPosition neighbour(std::uint32_t i) const {
    NDPosition next = *this;
    const std::uint32_t delta = 1u - 2u * (i & 1u);
    std::int32_t& c = next.r[i >> 1];
    c = static_cast<std::int32_t>(static_cast<std::uint32_t>(c) + delta);
    return next;
  }

  // A release point at distance about `radius`, in the part of the sphere
  // where every coordinate is at least zero: D uniform draws in [0, 1), one per
  // coordinate in order, scaled by radius over their length. Single precision
  // throughout, in exactly this order: (u_k * radius) / L, squares summed in
  // coordinate order; another order moves rare points by a cell.
  template <typename R>
  static NDPosition spawn_point(float radius, R& rng) {
    std::array<float, D> u;
    for (float& draw : u) draw = rng.uniform_float(0.0f, 1.0f);
    float sum = u[0] * u[0];
    for (std::size_t k = 1; k < D; ++k) sum += u[k] * u[k];
    const float length = std::sqrt(sum);
    NDPosition p;
    // All draws 0 gives 0/0: not-a-number, converted to 0, so the point is the
    // (occupied) origin and no walker is released.
    for (std::size_t k = 0; k < D; ++k) p.r[k] = saturating_to_i32((u[k] * radius) / length);
    return p;
  }

  // Columns of the positions file: "r0", "r1", ...
  static constexpr std::array<std::string_view, D> field_names() {
    std::array<std::string_view, D> names;
    for (std::size_t k = 0; k < D; ++k) {
      names[k] =
          std::string_view(detail::kNDFieldNames<D>.text[k], detail::kNDFieldNames<D>.length[k]);
    }
    return names;
  }
  std::array<csvrecord::FieldValue, D> field_values() const {
    std::array<csvrecord::FieldValue, D> values;
    for (std::size_t k = 0; k < D; ++k) values[k] = r[k];
    return values;
  }
};

// The occupancy of the D-dimensional lattice, the counterpart of VectorStorage:
// a window of grid_size^D cells (coordinates -grid_size/2 to
// grid_size - grid_size/2 - 1 on every axis, coordinate 0 fastest) on an
// unbounded lattice (see WindowCells). The cells are paged: the 1600^3 window
// takes memory and address space only for the pages that hold particles or
// their neighbours' flags, and a walker in empty space reads the shared zero
// page. `Array` = ZeroedCells keeps the whole window in one flat mapping
// instead, for comparisons.
template <std::size_t D, template <typename> class Array = dla::PagedCells>
class NDVectorStorage {
 public:
  using Point = NDPosition<D>;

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
  using Bits = typename Cells::Bits;

  explicit NDVectorStorage(std::uint32_t grid_size)
      : cells_(window_of(grid_size), cell_count(grid_size)) {
    if (grid_size > 0) origin_index_ = cells_.window().index_of(Point::origin());
  }

  std::uint32_t grid_size() const { return cells_.window().grid_size; }
  bool in_window(const Point& p) const { return cells_.window().in_window(p); }
  // The cell of a position inside the window.
  std::int64_t index_of(const Point& p) const { return cells_.window().index_of(p); }

  bool is_occupied(const Point& p) const { return cells_.is_occupied(p); }
  void occupy(const Point& p) { cells_.occupy(p); }
  Bits cell_state(const Point& p) const { return cells_.cell_state(p); }

  // The same without the window test, for a position whose coordinates are
  // all within interior_extent() of the origin.
  Bits cell_state_inside(const Point& p) const {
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
  // The origin's cell, for reads that skip the offset by half the window.
  std::int64_t origin_index_ = 0;
};

}  // namespace model
