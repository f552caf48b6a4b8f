// Where a Brownian walker outside the release circle (2D) or sphere (3D) of
// radius R, at distance r > R from the centre, first meets it: the exact
// hitting laws that replace a kill circle, the one implementation the
// continuum walk, the lattice jump walk and the harmonic probes share.
// Nothing is lost by letting the walker wander off, and nothing is biased
// by cutting its path short.
//
// 2D: the walk is recurrent and always comes back. The hitting point has the
// exterior Poisson kernel as density in the angle theta from the walker's
// direction,
//     (r^2 - R^2) / (2 pi (r^2 + R^2 - 2 r R cos theta)),
// the interior kernel of the image point a = (R / r) * (unit direction) on the
// unit circle. It is drawn exactly as the Moebius map z -> (z + a) / (1 +
// conj(a) z) of a uniform point z of the unit circle, which carries the
// harmonic measure of the centre to that of a. Draws: those of one
// direction<2>.
//
// 3D: the walker comes back with probability R / r (else it escapes for good)
// and then meets the sphere with density in the angle gamma from its
// direction proportional to
//     (r^2 - R^2) / (r^2 + R^2 - 2 r R cos gamma)^(3/2).
// With t = cos gamma the law of t inverts in closed form:
//     (r^2 + R^2 - 2 r R t)^(-1/2) = 1/(r + R) + u (1/(r - R) - 1/(r + R)),
// u uniform; the azimuth about the walker's direction is uniform. Draws: one
// for the return test (returns when u r < R), one for t, then those of one
// direction<2> for the azimuth.
#pragma once

#include <algorithm>
#include <array>
#include <cmath>
#include <optional>

#include "dla/random/directions.hpp"

namespace dla::random {

// The point of the circle of radius `radius` about the origin where a walker
// at `from` (|from| > radius) first meets it.
template <typename R>
std::array<double, 2> return_to_circle(const std::array<double, 2>& from, double radius, R& rng) {
  // a: the image point R from / r^2, of length R / r < 1, in units of R.
  const double r2 = from[0] * from[0] + from[1] * from[1];
  const double ax = from[0] * radius / r2;
  const double ay = from[1] * radius / r2;
  const std::array<double, 2> z = direction<2>(rng);
  // w = (z + a) / (1 + conj(a) z), in real and imaginary parts.
  const double nx = z[0] + ax, ny = z[1] + ay;
  const double dx = 1.0 + (ax * z[0] + ay * z[1]);
  const double dy = ax * z[1] - ay * z[0];
  const double wx = nx * dx + ny * dy;  // num * conj(den); |den|^2 cancels below
  const double wy = ny * dx - nx * dy;
  // |w| is 1 up to rounding; scaling by R / |w| puts the point on the circle.
  const double s = radius / std::sqrt(wx * wx + wy * wy);
  return {wx * s, wy * s};
}

// The point of the sphere of radius `radius` about the origin where a walker
// at `from` (|from| > radius) first meets it, or nothing when it escapes.
template <typename R>
std::optional<std::array<double, 3>> return_to_sphere(const std::array<double, 3>& from,
                                                      double radius, R& rng) {
  const double r = std::sqrt(from[0] * from[0] + from[1] * from[1] + from[2] * from[2]);
  if (!(unit_double(rng) * r < radius)) return std::nullopt;
  const double near = 1.0 / (r - radius), far = 1.0 / (r + radius);
  const double q = far + unit_double(rng) * (near - far);
  const double t =
      std::clamp((r * r + radius * radius - 1.0 / (q * q)) / (2.0 * r * radius), -1.0, 1.0);
  // An orthonormal frame (e, e1, e2) about the walker's direction e (Duff et
  // al. 2017, branch-free and exact in its signs).
  const std::array<double, 3> e{from[0] / r, from[1] / r, from[2] / r};
  const double sign = std::copysign(1.0, e[2]);
  const double a = -1.0 / (sign + e[2]);
  const double b = e[0] * e[1] * a;
  const std::array<double, 3> e1{1.0 + sign * e[0] * e[0] * a, sign * b, -sign * e[0]};
  const std::array<double, 3> e2{b, sign + e[1] * e[1] * a, -e[1]};
  const std::array<double, 2> c = direction<2>(rng);
  const double st = std::sqrt(1.0 - t * t);
  std::array<double, 3> p;
  for (int k = 0; k < 3; ++k) p[k] = radius * (t * e[k] + st * (c[0] * e1[k] + c[1] * e2[k]));
  return p;
}

}  // namespace dla::random
