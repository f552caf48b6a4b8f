// The kill test without a square root. A walker is discarded when
// sqrt(x*x + y*y + z*z) > killCircle. On integral coordinates the sum of
// squares is an exact integer n, and a correctly rounded square root is
// monotonic, so the test holds exactly when n reaches the smallest integer
// whose square root exceeds killCircle. That integer is found once per change
// of killCircle instead of taking a root at every step.
#pragma once

#include <cmath>
#include <limits>

namespace clustra {

// The smallest integral n >= 0 with std::sqrt(n) > killCircle. Infinity when
// killCircle is NaN or beyond any distance the 1600-cell grid can hold.
inline double killThreshold(double killCircle) {
  if (killCircle < 0.0) return 0.0;  // sqrt(0) exceeds any negative radius
  // Nothing exceeds a NaN radius, and no grid distance exceeds a huge one.
  if (!(killCircle < 67108864.0)) return std::numeric_limits<double>::infinity();
  double n = std::floor(killCircle * killCircle);
  while (n > 0.0 && std::sqrt(n - 1.0) > killCircle) n -= 1.0;
  while (!(std::sqrt(n) > killCircle)) n += 1.0;
  return n;
}

}  // namespace clustra
