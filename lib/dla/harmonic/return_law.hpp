// Where a probe walker that has wandered far from the aggregate comes back to
// the release circle (sphere) of radius R. Killing such a walker and releasing
// a new one uniformly would bias the measure towards the release's own law;
// the walk from infinity instead returns by the exterior Poisson kernel of the
// ball seen from the walker's distance r > R:
//   2D: the angle θ from the walker's own direction has density
//       (r² − R²) / (2π (r² + R² − 2rR cos θ)) on (−π, π) (it always returns);
//   3D: it returns with probability R / r, and then the cosine t of the angle
//       from its direction has density ∝ (r² + R² − 2rR t)^(−3/2) on [−1, 1],
//       the azimuth uniform; a walker that does not return escapes for good.
// Each law is sampled by inverting its distribution function exactly, from
// one uniform number in (0, 1).
#pragma once

#include <array>
#include <cstdint>

namespace dla::harmonic {

// A uniform double in the open interval (0, 1) from one 64-bit output: the top
// 52 bits, offset by half a step so neither end is reached (with 53 bits the
// largest would round to 1).
inline double open_unit(std::uint64_t output) {
  return (static_cast<double>(output >> 12) + 0.5) * 0x1.0p-52;
}

// 2D: the return angle for rho = R / r in (0, 1). The density is the wrapped
// Cauchy law of parameter rho, whose distribution function inverts to
// θ = 2 atan(((1 − rho) / (1 + rho)) tan(π (u − 1/2))).
double return_angle_2d(double rho, double u);

// 3D: the cosine of the return direction's angle from the walker's, for a
// walker at distance r > R.
double return_cosine_3d(double r, double R, double u);

// 3D: a unit vector at angle acos(t) from the unit vector `axis`, at azimuth
// 2π v about it.
std::array<double, 3> rotate_about(const std::array<double, 3>& axis, double t, double v);

}  // namespace dla::harmonic
