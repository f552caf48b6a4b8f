// JsonNumber: integer ranges, floats rounded once from the decimal text (also
// for tokens far longer than the kept digits), and the shown text.
#include "dla/io/json_number.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>

namespace dla::io {
namespace {

JsonNumber number_of(std::string_view text, std::size_t piece = std::string_view::npos) {
  JsonNumber number;
  number.clear();
  for (std::size_t at = 0; at < text.size(); at += piece) {
    number.append(text.substr(at, piece));
  }
  return number;
}

struct IntegerCase {
  std::string text;
  std::optional<std::uint64_t> u64;
  std::optional<std::int32_t> i32;
};

// Test listings and failures show the number text, not the record's bytes.
void PrintTo(const IntegerCase& c, std::ostream* os) {
  *os << '"' << c.text << '"';
}

class JsonNumberIntegers : public testing::TestWithParam<IntegerCase> {};

TEST_P(JsonNumberIntegers, ConvertOnlyIntegersInRange) {
  const IntegerCase& c = GetParam();
  for (const std::size_t piece : {std::string::npos, std::size_t{1}, std::size_t{3}}) {
    const JsonNumber number = number_of(c.text, piece);
    EXPECT_EQ(number.to_u64(), c.u64) << c.text << " in pieces of " << piece;
    EXPECT_EQ(number.to_i32(), c.i32) << c.text << " in pieces of " << piece;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Table, JsonNumberIntegers,
    testing::Values(IntegerCase{"0", 0, 0}, IntegerCase{"-0", 0, 0}, IntegerCase{"7", 7, 7},
                    IntegerCase{"-1", std::nullopt, -1}, IntegerCase{"1000", 1000, 1000},
                    IntegerCase{"2147483647", 2147483647, 2147483647},
                    IntegerCase{"2147483648", 2147483648u, std::nullopt},
                    IntegerCase{"-2147483648", std::nullopt, -2147483647 - 1},
                    IntegerCase{"-2147483649", std::nullopt, std::nullopt},
                    IntegerCase{"18446744073709551615", 18446744073709551615u, std::nullopt},
                    IntegerCase{"18446744073709551616", std::nullopt, std::nullopt},
                    IntegerCase{"99999999999999999999", std::nullopt, std::nullopt},
                    IntegerCase{std::string(900, '9'), std::nullopt, std::nullopt},
                    // Integral in value, but not integers in form.
                    IntegerCase{"1.0", std::nullopt, std::nullopt},
                    IntegerCase{"1e2", std::nullopt, std::nullopt},
                    IntegerCase{"1.5", std::nullopt, std::nullopt}));

struct FloatCase {
  std::string text;
  float expected;
};

void PrintTo(const FloatCase& c, std::ostream* os) {
  *os << '"' << c.text << '"';
}

class JsonNumberFloats : public testing::TestWithParam<FloatCase> {};

TEST_P(JsonNumberFloats, RoundToTheNearestFloat) {
  const FloatCase& c = GetParam();
  for (const std::size_t piece : {std::string::npos, std::size_t{1}, std::size_t{7}}) {
    const float value = number_of(c.text, piece).to_f32();
    if (std::isnan(c.expected)) {
      EXPECT_TRUE(std::isnan(value)) << c.text;
    } else {
      EXPECT_EQ(value, c.expected) << c.text << " in pieces of " << piece;
      EXPECT_EQ(std::signbit(value), std::signbit(c.expected)) << c.text;
    }
  }
}

// `prefix`, `count` copies of `c`, `suffix`. (Built with append: GCC 12 warns
// falsely about operator+ on such strings.)
std::string padded(std::string prefix, std::size_t count, char c, std::string_view suffix) {
  prefix.append(count, c);
  prefix.append(suffix);
  return prefix;
}

constexpr float kInf = std::numeric_limits<float>::infinity();

// 1 + 2^-24 lies halfway between the floats 1 and 1 + 2^-23, and
// 1 + 3 × 2^-24 halfway between 1 + 2^-23 and 1 + 2^-22. A decimal just off
// such a point rounds to a double exactly on it, and then ties to even: the
// wrong float. The text must be rounded once, directly.
INSTANTIATE_TEST_SUITE_P(
    Table, JsonNumberFloats,
    testing::Values(
        FloatCase{"0", 0.0f}, FloatCase{"-0", -0.0f}, FloatCase{"-0.0e5", -0.0f},
        FloatCase{"2", 2.0f}, FloatCase{"1.5", 1.5f}, FloatCase{"-1.25", -1.25f},
        FloatCase{"0.1", 0.1f}, FloatCase{"1E2", 100.0f}, FloatCase{"1e+2", 100.0f},
        FloatCase{"2500e-3", 2.5f}, FloatCase{"0.00012e4", 1.2f}, FloatCase{"100.5", 100.5f},
        FloatCase{"1.000000059604644775390625000001", 1.00000012f},
        FloatCase{"1.000000178813934326171874999", 1.00000012f},
        FloatCase{"1.000000059604644775390625", 1.0f},
        FloatCase{"1.00000017881393432617187500", 1.00000024f},
        // The deciding digit far beyond the digits kept exactly.
        FloatCase{padded("1.000000059604644775390625", 2000, '0', "1"), 1.00000012f},
        FloatCase{padded("0.", 3000, '0', "1e3000"), 0.1f},
        FloatCase{padded("1", 1000, '0', "e-1000"), 1.0f},
        FloatCase{"3.4028234663852886e38", std::numeric_limits<float>::max()},
        // Around the point halfway between the largest float and 2^128.
        FloatCase{"3.4028235677973366e38", std::numeric_limits<float>::max()},
        FloatCase{"340282356779733661637539395458142568447.9", std::numeric_limits<float>::max()},
        FloatCase{"340282356779733661637539395458142568448", kInf}, FloatCase{"-1e39", -kInf},
        FloatCase{"1e999999999999999999999999", kInf}, FloatCase{"1e-40", 1e-40f},
        FloatCase{"1.401298464324817e-45", 1.4e-45f}, FloatCase{"7.006492321624085e-46", 0.0f},
        FloatCase{"7.1e-46", 1.4e-45f}, FloatCase{"-1e-999999999999999999999", -0.0f}));

TEST(JsonNumber, DisplayCutsLongTokens) {
  EXPECT_EQ(number_of("-1.5e3").display(), "-1.5e3");
  EXPECT_EQ(number_of(std::string(50, '1'), 9).display(), std::string(40, '1') + "...");
}

TEST(JsonNumber, ClearStartsAFreshToken) {
  JsonNumber number;
  number.append("-1.5e3");
  number.clear();
  number.append("12");
  EXPECT_TRUE(number.is_integer());
  EXPECT_FALSE(number.is_negative());
  EXPECT_EQ(number.to_u64(), 12u);
  EXPECT_EQ(number.display(), "12");
}

}  // namespace
}  // namespace dla::io
