// nd_point<D>: a point of the D-dimensional lattice, D signed 32-bit
// coordinates, with the lattice's geometry: its 2D directions and neighbours,
// its distance from the origin and the release point of a new walker.
#pragma once

#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>

#include "dla/lattice/float_to_int.hpp"

namespace dla::lattice {

template <std::size_t D>
struct nd_point {
  static_assert(D >= 1);

  // Coordinate 0 to D - 1 (x, y, z for D = 3).
  std::array<std::int32_t, D> r{};

  // Directions in order: +r0, -r0, +r1, -r1, ...
  static constexpr std::uint32_t direction_count = static_cast<std::uint32_t>(2 * D);

  friend bool operator==(const nd_point&, const nd_point&) = default;

  static constexpr nd_point origin() { return {}; }

  // The coordinates in axis order, for code written once for every point.
  constexpr const std::array<std::int32_t, D>& coordinates() const { return r; }

  // This point moved by `moves` along each axis, wrapping as the steps do.
  constexpr nd_point translated(const std::array<std::int64_t, D>& moves) const {
    nd_point p = *this;
    for (std::size_t k = 0; k < D; ++k) {
      p.r[k] = static_cast<std::int32_t>(static_cast<std::uint32_t>(p.r[k]) +
                                         static_cast<std::uint32_t>(moves[k]));
    }
    return p;
  }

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
  constexpr nd_point neighbour(std::uint32_t i) const {
    nd_point next = *this;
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
  static nd_point release_point(float radius, R& rng) {
    std::array<float, D> u;
    for (float& draw : u) draw = rng.uniform_float(0.0f, 1.0f);
    float sum = u[0] * u[0];
    for (std::size_t k = 1; k < D; ++k) sum += u[k] * u[k];
    const float length = std::sqrt(sum);
    nd_point p;
    // All draws 0 gives 0/0: not-a-number, converted to 0, so the point is the
    // (occupied) origin and no walker is released.
    for (std::size_t k = 0; k < D; ++k) p.r[k] = saturating_to_i32((u[k] * radius) / length);
    return p;
  }
};

}  // namespace dla::lattice
