// The exterior Poisson kernels of the circle and the sphere, sampled by
// inversion.
#include "dla/harmonic/return_law.hpp"

#include <cmath>
#include <numbers>

namespace dla::harmonic {

double return_angle_2d(double rho, double u) {
  const double half_width = (1.0 - rho) / (1.0 + rho);
  return 2.0 * std::atan(half_width * std::tan(std::numbers::pi * (u - 0.5)));
}

double return_cosine_3d(double r, double R, double u) {
  // With a = r² + R², b = 2rR the distribution function of t is
  // F(t) = ((a − bt)^(−1/2) − 1/(r + R)) / (1/(r − R) − 1/(r + R)),
  // as a − b = (r − R)² and a + b = (r + R)².
  const double near = 1.0 / (r - R), far = 1.0 / (r + R);
  const double s = far + u * (near - far);  // (a − bt)^(−1/2)
  const double t = (r * r + R * R - 1.0 / (s * s)) / (2.0 * r * R);
  return t < -1.0 ? -1.0 : (t > 1.0 ? 1.0 : t);
}

std::array<double, 3> rotate_about(const std::array<double, 3>& axis, double t, double v) {
  // Two unit vectors perpendicular to the axis and to each other: the first
  // from the axis crossed with the coordinate axis it is least aligned with.
  const double ax = std::fabs(axis[0]), ay = std::fabs(axis[1]), az = std::fabs(axis[2]);
  std::array<double, 3> e{};
  if (ax <= ay && ax <= az) {
    e = {0.0, axis[2], -axis[1]};
  } else if (ay <= az) {
    e = {-axis[2], 0.0, axis[0]};
  } else {
    e = {axis[1], -axis[0], 0.0};
  }
  const double e_length = std::sqrt(e[0] * e[0] + e[1] * e[1] + e[2] * e[2]);
  for (double& c : e) c /= e_length;
  const std::array<double, 3> f = {axis[1] * e[2] - axis[2] * e[1], axis[2] * e[0] - axis[0] * e[2],
                                   axis[0] * e[1] - axis[1] * e[0]};
  const double sine = std::sqrt(1.0 - t * t);
  const double psi = 2.0 * std::numbers::pi * v;
  const double c = sine * std::cos(psi), s = sine * std::sin(psi);
  return {t * axis[0] + c * e[0] + s * f[0], t * axis[1] + c * e[1] + s * f[1],
          t * axis[2] + c * e[2] + s * f[2]};
}

}  // namespace dla::harmonic
