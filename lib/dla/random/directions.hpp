// Continuous draws from a generator's 64-bit outputs (RandomSource's
// next64(), or any type with that member), built from +, -, *, / and sqrt
// only (each correctly rounded by IEEE 754), so that a run gives the same
// bits on every machine: no libm function whose last bit could differ
// between builds or CPUs (sin, cos, acos and the like) takes part.
//
// Draws consumed (each a 64-bit output of the source):
// - unit_double: one.
// - direction<2>: two per attempt (a point of the square [-1, 1)^2), repeated
//   until the point lies in the unit disk and off the centre (probability
//   pi/4 per attempt, so 8/pi = 2.55 outputs on average). The direction is
//   the point's angle doubled, (x^2 - y^2, 2xy) * (1 / (x^2 + y^2)): uniform,
//   without a square root.
// - direction<3>: two per attempt, repeated until the point lies in the unit
//   disk (Marsaglia 1972: (2x sqrt(1-s), 2y sqrt(1-s), 1-2s) with
//   s = x^2 + y^2 is uniform on the sphere, by Archimedes' theorem).
#pragma once

#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>

namespace dla::random {

// Uniform in [0, 1): the top 53 bits of one output, a multiple of 2^-53.
template <typename R>
double unit_double(R& rng) {
  return static_cast<double>(rng.next64() >> 11) * 0x1p-53;
}

// Uniform in [-1, 1): exact (2u - 1 is representable for every u above).
template <typename R>
double signed_unit_double(R& rng) {
  return 2.0 * unit_double(rng) - 1.0;
}

// A unit vector uniform on the circle (D = 2) or the sphere (D = 3).
template <std::size_t D, typename R>
std::array<double, D> direction(R& rng) {
  static_assert(D == 2 || D == 3);
  for (;;) {
    const double x = signed_unit_double(rng);
    const double y = signed_unit_double(rng);
    const double s = x * x + y * y;
    if constexpr (D == 2) {
      if (s <= 1.0 && s > 0.0) {
        const double inv = 1.0 / s;
        return {(x * x - y * y) * inv, (2.0 * x * y) * inv};
      }
    } else {
      if (s < 1.0) {
        const double f = 2.0 * std::sqrt(1.0 - s);
        return {x * f, y * f, 1.0 - 2.0 * s};
      }
    }
  }
}

}  // namespace dla::random
