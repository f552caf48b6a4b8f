// The exact return laws of the continuum walk (see return_law.hpp).
#include "dla/continuum/return_law.hpp"

#include <algorithm>
#include <cmath>

#include "dla/continuum/draws.hpp"

namespace dla::continuum {

real_point<2> return_to_circle(const real_point<2>& from, double radius,
                               random::RandomSource& rng) {
  // a: the image point R from / r^2, of length R / r < 1, in units of R.
  const double r2 = norm2<2>(from);
  const double ax = from[0] * radius / r2;
  const double ay = from[1] * radius / r2;
  const real_point<2> z = direction<2>(rng);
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

std::optional<real_point<3>> return_to_sphere(const real_point<3>& from, double radius,
                                              random::RandomSource& rng) {
  const double r = std::sqrt(norm2<3>(from));
  if (!(unit_double(rng) * r < radius)) return std::nullopt;
  const double near = 1.0 / (r - radius), far = 1.0 / (r + radius);
  const double q = far + unit_double(rng) * (near - far);
  const double t =
      std::clamp((r * r + radius * radius - 1.0 / (q * q)) / (2.0 * r * radius), -1.0, 1.0);
  // An orthonormal frame (e, e1, e2) about the walker's direction e (Duff et
  // al. 2017, branch-free and exact in its signs).
  const real_point<3> e = (1.0 / r) * from;
  const double sign = std::copysign(1.0, e[2]);
  const double a = -1.0 / (sign + e[2]);
  const double b = e[0] * e[1] * a;
  const real_point<3> e1{1.0 + sign * e[0] * e[0] * a, sign * b, -sign * e[0]};
  const real_point<3> e2{b, sign + e[1] * e[1] * a, -e[1]};
  const real_point<2> c = direction<2>(rng);
  const double st = std::sqrt(1.0 - t * t);
  real_point<3> p;
  for (int k = 0; k < 3; ++k) p[k] = radius * (t * e[k] + st * (c[0] * e1[k] + c[1] * e2[k]));
  return p;
}

}  // namespace dla::continuum
