// square_point: a point of the square lattice, two signed 32-bit coordinates,
// with the lattice's geometry: its four directions and neighbours, its
// distance from the origin and the release point of a new walker. The engine
// walks on it, the readers return it and box counting counts it.
#pragma once

#include <array>
#include <cmath>
#include <cstdint>

#include "dla/lattice/float_to_int.hpp"

namespace dla::lattice {

struct square_point {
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

  friend bool operator==(const square_point&, const square_point&) = default;

  static constexpr square_point origin() { return {}; }

  // The coordinates in axis order, for code written once for every point.
  constexpr std::array<std::int32_t, 2> coordinates() const { return {x, y}; }

  // This point moved by `moves` along each axis, wrapping as the steps do.
  constexpr square_point translated(const std::array<std::int64_t, 2>& moves) const {
    return {static_cast<std::int32_t>(static_cast<std::uint32_t>(x) +
                                      static_cast<std::uint32_t>(moves[0])),
            static_cast<std::int32_t>(static_cast<std::uint32_t>(y) +
                                      static_cast<std::uint32_t>(moves[1]))};
  }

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
  constexpr square_point neighbour(std::uint32_t i) const {
    return {static_cast<std::int32_t>(static_cast<std::uint32_t>(x) + kSteps[i].dx),
            static_cast<std::int32_t>(static_cast<std::uint32_t>(y) + kSteps[i].dy)};
  }

  // A release point on the circle of `radius`: one uniform draw in [0, 1)
  // gives the angle. Everything is single precision (float π, float sin and
  // cos, float products), each coordinate truncated toward zero.
  template <typename R>
  static square_point release_point(float radius, R& rng) {
    const float u = rng.uniform_float(0.0f, 1.0f);
    const float theta = (u + u) * kPi;
    return {saturating_to_i32(radius * std::cos(theta)),
            saturating_to_i32(radius * std::sin(theta))};
  }
};

}  // namespace dla::lattice
