// Tests of the saturating float-to-integer conversion and the float pi.
#include "dla/lattice/float_to_int.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <vector>

namespace dla::lattice {
namespace {

TEST(FloatToIntTest, TruncatesTowardZeroAndSaturates) {
  constexpr float kInf = std::numeric_limits<float>::infinity();
  struct Case {
    float value;
    std::int32_t expected;
  };
  // Floats are 128 apart just below 2^31 and 256 apart just above, so 2147483520 and 2147483904
  // are the closest inputs on either side of the limits. The minimum is written -2147483647 - 1
  // because 2147483648 does not fit a 32-bit int.
  const std::vector<Case> cases = {
      {0.0f, 0},
      {-0.0f, 0},
      {0.99999994f, 0},
      {-0.99999994f, 0},
      {9.9999f, 9},
      {-9.9999f, -9},
      {2147483520.0f, 2147483520},  // the largest float below 2^31
      {2147483648.0f, 2147483647},
      {1e30f, 2147483647},
      {kInf, 2147483647},
      {-2147483648.0f, -2147483647 - 1},
      {-2147483904.0f, -2147483647 - 1},  // the next float below -2^31
      {-kInf, -2147483647 - 1},
      {std::numeric_limits<float>::quiet_NaN(), 0},
      {-std::numeric_limits<float>::quiet_NaN(), 0},
  };
  // EXPECT, not ASSERT, so one failing row does not hide the later ones.
  for (const Case& c : cases) EXPECT_EQ(saturating_to_i32(c.value), c.expected) << c.value;
}

TEST(FloatToIntTest, PiIsTheSinglePrecisionValue) {
  // Exact equality is right here: both sides are floats, with no arithmetic after rounding.
  EXPECT_EQ(kPi, static_cast<float>(3.14159265358979323846));
}

}  // namespace
}  // namespace dla::lattice
