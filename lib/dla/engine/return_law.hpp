// The far return of the jump walk, which has no kill circle: a walker that
// wanders beyond R_far = kFarFactor × R (R the release radius) is put back
// on the release circle (sphere) where a walk from its position would first
// reach it, drawn from the continuum exterior Poisson kernel:
//   2D: density (r² − R²) / (2π (r² + R² − 2rR cos θ)) in the angle θ from
//       the walker's direction; the walk is recurrent, so it always returns.
//       With ρ = R / r this is the wrapped Cauchy law, drawn by inversion:
//       θ = 2 atan((1 − ρ)/(1 + ρ) · tan(π (u − 1/2))).
//   3D: the walk returns with probability R / r (otherwise it escapes and
//       the walker is discarded; the next release is the walk from infinity
//       conditioned to come back), then at an angle γ from its direction
//       with density ∝ (r² − R²) / (r² + R² − 2rR cos γ)^{3/2} over the
//       sphere, drawn by inverting the law of cos γ in closed form, and a
//       uniform azimuth.
// The kernel is exact for Brownian motion. The lattice walk differs from it
// only through the lattice corrections to its potential kernel, which fall
// off as 1 / r², so the law of the return point is off by O((R / R_far)²):
// with kFarFactor = 1024 that bound is 9.5e-7, below 1e-6. The draws: one
// unit double in 2D; two (escape, cos γ) and the azimuth's in 3D.
#pragma once

#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <numbers>
#include <optional>

#include "dla/lattice/first_exit.hpp"

namespace dla::engine {

inline constexpr double kFarFactor = 1024.0;

// The return point on the circle (sphere) of radius `radius` for a walker at
// `from`, |from| > radius; none when a 3D walker escapes.
template <std::size_t D, typename R>
std::optional<std::array<std::int32_t, D>> far_return(const std::array<std::int32_t, D>& from,
                                                      double radius, R& rng) {
  std::array<double, D> e;
  double r2 = 0;
  for (std::size_t a = 0; a < D; ++a) {
    e[a] = static_cast<double>(from[a]);
    r2 += e[a] * e[a];
  }
  const double r = std::sqrt(r2);
  for (double& c : e) c /= r;
  const double rho = radius / r;
  std::array<double, D> point;
  if constexpr (D == 2) {
    const double u = lattice::unit_double(rng);
    const double theta =
        2.0 * std::atan((1.0 - rho) / (1.0 + rho) * std::tan(std::numbers::pi * (u - 0.5)));
    const double phi = std::atan2(e[1], e[0]) + theta;
    point = {radius * std::cos(phi), radius * std::sin(phi)};
  } else {
    if (!(lattice::unit_double(rng) < rho)) return std::nullopt;
    const double u = lattice::unit_double(rng);
    const double near = 1.0 / (r + radius);
    const double q = near + u * (1.0 / (r - radius) - near);
    double t = ((r2 + radius * radius) - 1.0 / (q * q)) / (2.0 * r * radius);
    t = t > 1.0 ? 1.0 : (t < -1.0 ? -1.0 : t);
    const double s = std::sqrt(1.0 - t * t);
    const double psi = 2.0 * std::numbers::pi * lattice::unit_double(rng);
    // Two unit vectors perpendicular to e: the cross product with the axis
    // e leans on least, and the cross product of e with that.
    std::size_t least = 0;
    for (std::size_t a = 1; a < 3; ++a) {
      if (std::abs(e[a]) < std::abs(e[least])) least = a;
    }
    std::array<double, 3> axis{};
    axis[least] = 1.0;
    std::array<double, 3> e1 = {e[1] * axis[2] - e[2] * axis[1], e[2] * axis[0] - e[0] * axis[2],
                                e[0] * axis[1] - e[1] * axis[0]};
    const double n1 = std::sqrt(e1[0] * e1[0] + e1[1] * e1[1] + e1[2] * e1[2]);
    for (double& c : e1) c /= n1;
    const std::array<double, 3> e2 = {e[1] * e1[2] - e[2] * e1[1], e[2] * e1[0] - e[0] * e1[2],
                                      e[0] * e1[1] - e[1] * e1[0]};
    const double c = std::cos(psi);
    const double sn = std::sin(psi);
    for (std::size_t a = 0; a < 3; ++a) {
      point[a] = radius * (t * e[a] + s * (c * e1[a] + sn * e2[a]));
    }
  }
  std::array<std::int32_t, D> out;
  for (std::size_t a = 0; a < D; ++a) out[a] = static_cast<std::int32_t>(std::trunc(point[a]));
  return out;
}

}  // namespace dla::engine
