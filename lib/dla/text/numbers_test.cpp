// Tests of the number renderings: the CSV float layout table, round trips
// across magnitudes, the integer extremes and the echoed float's layout.
#include "dla/text/numbers.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

namespace dla::text {
namespace {

struct FloatCase {
  double value;
  std::string text;
};

TEST(RenderF64, LayoutTable) {
  // The rows sit on both sides of each layout boundary. 9999999999999998.0 is the largest double
  // below 1e16, and 1e16 + 2.0 is the next double above it, because doubles are 2 apart there.
  const std::vector<FloatCase> cases = {
      // Zero and sign.
      {0.0, "0.0"},
      {-0.0, "-0.0"},
      // Integral values up to 16 digits keep ".0".
      {1.0, "1.0"},
      {4.0, "4.0"},
      {100.0, "100.0"},
      {-12.0, "-12.0"},
      {1e15, "1000000000000000.0"},
      {9999999999999998.0, "9999999999999998.0"},
      // From 17 integer digits on: exponent form.
      {1e16, "1e16"},
      {1.5e16, "1.5e16"},
      {123456789012345678.0, "1.2345678901234568e17"},
      {-1e16, "-1e16"},
      {1e16 + 2.0, "1.0000000000000002e16"},
      // Fractions with the point inside the digits.
      {12.34, "12.34"},
      {1.0 / 3.0 * 4.0, "1.3333333333333333"},
      {123456.789, "123456.789"},
      {1234567890123456.5, "1234567890123456.5"},
      // Leading zeros down to 10^-5.
      {0.5, "0.5"},
      {0.1, "0.1"},
      {0.000015, "0.000015"},
      {0.00001, "0.00001"},
      {0.000012345, "0.000012345"},
      {-0.25, "-0.25"},
      // Below that: exponent form.
      {0.000001, "1e-6"},
      {0.0000099, "9.9e-6"},
      {2.5e-7, "2.5e-7"},
      {-2.5e-7, "-2.5e-7"},
      {5e-324, "5e-324"},
      {std::numeric_limits<double>::min(), "2.2250738585072014e-308"},
      {std::numeric_limits<double>::max(), "1.7976931348623157e308"},
      {-std::numeric_limits<double>::max(), "-1.7976931348623157e308"},
      // Not finite.
      {std::numeric_limits<double>::quiet_NaN(), "NaN"},
      {-std::numeric_limits<double>::quiet_NaN(), "NaN"},
      {std::numeric_limits<double>::infinity(), "inf"},
      {-std::numeric_limits<double>::infinity(), "-inf"},
  };
  for (const FloatCase& c : cases) {
    // Comparing text rather than numbers tells -0.0 from 0.0 and lets the NaN rows be checked,
    // since NaN equals nothing.
    EXPECT_EQ(render_f64(c.value).view(), c.text) << "value " << c.value;
  }
}

// Every finite rendering reads back as the very same double.
TEST(RenderF64, RoundTripsAcrossMagnitudes) {
  // A fixed starting state gives the same sequence on every run, so a failure can be reproduced.
  std::uint64_t state = 0x9E3779B97F4A7C15ull;
  for (int i = 0; i < 200000; ++i) {
    // A linear congruential step; the unsigned product wraps modulo 2^64 by definition.
    state = state * 6364136223846793005ull + 1442695040888963407ull;
    double value;
    std::uint64_t bits = state;
    // The bits are used as the double's representation, not converted, so the values cover both
    // signs and a wide spread of exponents instead of crowding at large magnitudes.
    std::memcpy(&value, &bits, sizeof value);
    // Patterns with all exponent bits set are infinities or NaNs; the text "NaN" could not restore
    // a NaN's exact bits.
    if (!std::isfinite(value)) continue;
    // view() points into a temporary that dies at the end of this statement, so the text is copied
    // here. The string also supplies the terminating null that strtod needs.
    const std::string text(render_f64(value).view());
    const double back = std::strtod(text.c_str(), nullptr);
    // The comparison is bit for bit, stricter than ==, and ASSERT stops at the first mismatch
    // instead of reporting thousands.
    ASSERT_EQ(std::memcmp(&back, &value, sizeof value), 0) << text;
  }
}

TEST(RenderIntegers, Extremes) {
  EXPECT_EQ(render_i32(0).view(), "0");
  EXPECT_EQ(render_i32(-12).view(), "-12");
  // The minimum has no positive counterpart in 32 bits, so a rendering that negated first would
  // fail here.
  EXPECT_EQ(render_i32(std::numeric_limits<std::int32_t>::min()).view(), "-2147483648");
  EXPECT_EQ(render_i32(std::numeric_limits<std::int32_t>::max()).view(), "2147483647");
  EXPECT_EQ(render_u64(0).view(), "0");
  EXPECT_EQ(render_u64(std::numeric_limits<std::uint64_t>::max()).view(), "18446744073709551615");
}

TEST(DebugFloat, ShortestDigitsInDecimalOrExponentForm) {
  struct Case {
    float value;
    std::string text;
  };
  const float inf = std::numeric_limits<float>::infinity();
  // The float below 1e16 has the shortest digits "9999999" and exponent 15, so nine zeros fill up
  // its 16 integer digits: the text reads back to the same float without being its exact value.
  // Likewise one digit is enough for the smallest subnormal, "1e-45".
  const std::vector<Case> cases = {
      {1.0f, "1.0"},
      {0.5f, "0.5"},
      {0.1f, "0.1"},
      {100.0f, "100.0"},
      {1234567.0f, "1234567.0"},
      {16777216.0f, "16777216.0"},
      {1e15f, "1000000000000000.0"},
      {9999999198822400.0f, "9999999000000000.0"},  // the float below 1e16
      {1e16f, "1e16"},
      {2.5e16f, "2.5e16"},
      {0.0001f, "0.0001"},
      {std::nextafter(0.0001f, 0.0f), "9.999999e-5"},
      {0.00001f, "1e-5"},
      {1.5e-7f, "1.5e-7"},
      {3.4028235e38f, "3.4028235e38"},
      {std::numeric_limits<float>::denorm_min(), "1e-45"},
      {0.3f, "0.3"},
      {1.1f, "1.1"},
      {-0.5f, "-0.5"},
      {-1e-5f, "-1e-5"},
      {0.0f, "0.0"},
      {-0.0f, "-0.0"},
      {inf, "inf"},
      {-inf, "-inf"},
      {std::numeric_limits<float>::quiet_NaN(), "NaN"},
      {-std::numeric_limits<float>::quiet_NaN(), "NaN"},
  };
  for (const auto& c : cases) EXPECT_EQ(debug_float(c.value), c.text);
}

}  // namespace
}  // namespace dla::text
