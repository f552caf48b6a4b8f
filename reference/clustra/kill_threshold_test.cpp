// Tests of the square-root-free kill test: the integer threshold agrees with
// sqrt(n) > killCircle for every sum of squares a walker can reach.
#include "clustra/kill_threshold.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace clustra {
namespace {

// For every sum of squares a walker on the grid can reach, the threshold test
// agrees with the square-root test, including radii that are themselves
// square roots of integers (where rounding decides) and values just around them.
TEST(KillThreshold, AgreesWithSquareRootOverTheWholeGrid) {
  std::vector<double> radii = {0.0,
                               0.5,
                               1.0,
                               20.0,
                               18.7,
                               20.4,
                               17.654780172128657,
                               19.90394668524893,
                               std::sqrt(401.0),
                               std::nextafter(std::sqrt(401.0), 0.0),
                               std::nextafter(std::sqrt(401.0), 100.0),
                               std::sqrt(2.0) * 7.0,
                               std::sqrt(3.0) * 5.0,
                               51.0,
                               397.9,
                               797.99};
  for (double i = 2.0; i < 1000000.0; i *= 3.7) {
    radii.push_back(std::sqrt(i));
    radii.push_back(std::nextafter(std::sqrt(i), 0.0));
  }
  const double maxSum = 3.0 * 800.0 * 800.0;
  for (double kc : radii) {
    const double t = killThreshold(kc);
    EXPECT_EQ(t, std::floor(t)) << kc;
    EXPECT_TRUE(std::sqrt(t) > kc) << kc;
    if (t > 0.0) {
      EXPECT_FALSE(std::sqrt(t - 1.0) > kc) << kc;
    }
    // Spot the whole range near the threshold and a coarse sweep of the rest.
    for (double n = std::max(0.0, t - 50.0); n < t + 50.0; n += 1.0) {
      ASSERT_EQ(n >= t, std::sqrt(n) > kc) << kc << " at " << n;
    }
    for (double n = 0.0; n <= maxSum; n += 997.0) {
      ASSERT_EQ(n >= t, std::sqrt(n) > kc) << kc << " at " << n;
    }
  }
}

TEST(KillThreshold, EdgeValues) {
  EXPECT_EQ(killThreshold(20.0), 401.0);
  EXPECT_EQ(killThreshold(0.0), 1.0);
  EXPECT_EQ(killThreshold(-1.0), 0.0);
  EXPECT_TRUE(std::isinf(killThreshold(std::nan(""))));
  EXPECT_TRUE(std::isinf(killThreshold(INFINITY)));
}

}  // namespace
}  // namespace clustra
