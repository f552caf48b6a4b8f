// The far return of the jump walk, which has no kill circle: a walker that
// wanders beyond R_far = kFarFactor × R (R the release radius) is put back
// on the release circle (sphere) where a walk from its position would first
// reach it, drawn from the continuum exterior Poisson kernel:
//   2D: density (r² − R²) / (2π (r² + R² − 2rR cos θ)) in the angle θ from
//       the walker's direction; the walk is recurrent, so it always returns.
//   3D: the walk returns with probability R / r (otherwise it escapes and
//       the walker is discarded; the next release is the walk from infinity
//       conditioned to come back), then at an angle γ from its direction
//       with density ∝ (r² − R²) / (r² + R² − 2rR cos γ)^{3/2} over the
//       sphere.
// Both are drawn by the one implementation of these laws,
// random/return_law.hpp (its draws are listed there), and the point is
// truncated to its lattice site.
// The kernel is exact for Brownian motion. The lattice walk differs from it
// only through the lattice corrections to its potential kernel, which fall
// off as 1 / r², so the law of the return point is off by O((R / R_far)²):
// with kFarFactor = 1024 that bound is 9.5e-7, below 1e-6.
#pragma once

#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <optional>

#include "dla/random/return_law.hpp"

namespace dla::engine {

inline constexpr double kFarFactor = 1024.0;

// The return point on the circle (sphere) of radius `radius` for a walker at
// `from`, |from| > radius; none when a 3D walker escapes.
template <std::size_t D, typename R>
std::optional<std::array<std::int32_t, D>> far_return(const std::array<std::int32_t, D>& from,
                                                      double radius, R& rng) {
  std::array<double, D> x;
  for (std::size_t a = 0; a < D; ++a) x[a] = static_cast<double>(from[a]);
  std::array<double, D> point;
  if constexpr (D == 2) {
    point = random::return_to_circle(x, radius, rng);
  } else {
    const auto back = random::return_to_sphere(x, radius, rng);
    if (!back) return std::nullopt;
    point = *back;
  }
  std::array<std::int32_t, D> out;
  for (std::size_t a = 0; a < D; ++a) out[a] = static_cast<std::int32_t>(std::trunc(point[a]));
  return out;
}

}  // namespace dla::engine
