// Tests of the typed value readers: accepted texts, refusals and their
// reasons.
#include "dla/cmdline/value_readers.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace dla::cmdline {
namespace {

struct IntCase {
  std::string text;
  std::string expected;  // the value in decimal, or the reason
};

// Folds both branches of a result into one string, so a table row needs a single expected column.
// No refusal reason is a bare number, so a value cannot pass for a reason.
template <class R>
std::string outcome(const R& r) {
  return r.has_value() ? std::to_string(r.value()) : r.error().message;
}

// These texts repeat constants local to the readers' source file, so rewording a reason there
// means changing it here too.
const char* const kDigit = "invalid digit found in string";
const char* const kEmpty = "cannot parse integer from empty string";
const char* const kLarge = "number too large to fit in target type";

// A lone "+" is refused by a length check before any digit is read, while "-" reaches the digit
// loop and fails there as a bad character. Only one "+" is stripped, so "++1" fails in the loop as
// well.
TEST(ReadU64, AcceptsDecimalWithOptionalPlusAndRefusesTheRest) {
  const std::vector<IntCase> cases = {
      {"0", "0"},
      {"7", "7"},
      {"+7", "7"},
      {"007", "7"},
      {"18446744073709551615", "18446744073709551615"},
      {"18446744073709551616", kLarge},
      {"99999999999999999999x", kLarge},  // the overflow comes before the bad digit
      {"", kEmpty},
      {"+", kDigit},
      {"-", kDigit},
      {"-1", kDigit},
      {"-0", kDigit},
      {"++1", kDigit},
      {" 1", kDigit},
      {"1 ", kDigit},
      {"1.0", kDigit},
      {"0x10", kDigit},
      {"1e3", kDigit},
      {"\xd9\xa3", kDigit},  // ARABIC-INDIC DIGIT THREE is not a decimal digit here
  };
  for (const auto& c : cases)
    EXPECT_EQ(outcome(read_u64(c.text)), c.expected) << "text: " << c.text;
}

// The text is read as a signed 64-bit integer first and range-checked second, which decides the
// reason: 9223372036854775807 fits and gets the range message, while 9223372036854775808 fails in
// the first step and reports the overflow. "-0" reads as 0 and is accepted.
TEST(ReadU32InRange, RefusesSignedNumbersOutsideTheRangeWithTheRange) {
  const std::vector<IntCase> cases = {
      {"2", "2"},
      {"+3", "3"},
      {"4294967295", "4294967295"},
      {"4294967296", "4294967296 is not in 0..=4294967295"},
      {"-1", "-1 is not in 0..=4294967295"},
      {"-0", "0"},
      {"9223372036854775807", "9223372036854775807 is not in 0..=4294967295"},
      {"9223372036854775808", kLarge},
      {"-9223372036854775808", "-9223372036854775808 is not in 0..=4294967295"},
      {"-9223372036854775809", "number too small to fit in target type"},
      {"", kEmpty},
      {"-", kDigit},
      {"3x", kDigit},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(outcome(read_u32_in_range(c.text)), c.expected) << "text: " << c.text;
  }
}

TEST(ReadF32, FollowsTheDecimalGrammar) {
  const float inf = std::numeric_limits<float>::infinity();
  struct Case {
    std::string text;
    float value;
  };
  // Overflow and underflow are accepted values here, not refusals: 1e39 exceeds the largest float,
  // about 3.4e38, and becomes infinity, while 1e-50 becomes zero.
  const std::vector<Case> accepted = {
      {"0.5", 0.5f},
      {"+0.5", 0.5f},
      {"-0.5", -0.5f},
      {"1", 1.0f},
      {"1.", 1.0f},
      {".5", 0.5f},
      {"1e0", 1.0f},
      {"1E+2", 100.0f},
      {"25e-1", 2.5f},
      {"0.00001", 1e-5f},
      {"inf", inf},
      {"+Infinity", inf},
      {"-INF", -inf},
      {"1e39", inf},
      {"-1e39", -inf},
      {"1e-50", 0.0f},
      {"1e99999999999", inf},
      {"0e99999999999", 0.0f},
      // Correct rounding: the decimal halfway between 1 and the next float
      // rounds to even, one digit more rounds up.
      {"1.000000059604644775390625", 1.0f},
      {"1.000000059604644775390626", std::nextafter(1.0f, 2.0f)},
      {"1.4e-45", std::numeric_limits<float>::denorm_min()},
      {"3.4028235e38", std::numeric_limits<float>::max()},
  };
  for (const auto& c : accepted) {
    const auto r = read_f32(c.text);
    ASSERT_TRUE(r.has_value()) << c.text << ": " << r.error().message;
    EXPECT_EQ(r.value(), c.value) << c.text;
    // Zero and negative zero compare equal, so the sign bit needs its own check.
    EXPECT_EQ(std::signbit(r.value()), std::signbit(c.value)) << c.text;
  }
  // The sign is stripped before conversion and multiplied back in, which keeps the minus on zero.
  // NaN is unequal even to itself, so it cannot be a row in the table above.
  EXPECT_TRUE(std::signbit(read_f32("-0").value()));
  EXPECT_TRUE(std::isnan(read_f32("nan").value()));
  EXPECT_TRUE(std::isnan(read_f32("-NaN").value()));

  // strtof alone would take "0x1p3" and " 1", and would stop early at the "f" of "1f"; the grammar
  // check ahead of it refuses them. "." fails for having no mantissa digit, "1e5.0" for the text
  // left after the exponent.
  const std::vector<std::string> refused = {
      ".",  "+",  "-",     "e5",  "1e",  "1e+", "1.5.2", "0x1p3", "nan(1)", " 1",
      "1 ", "1f", "infin", "+-1", "1,5", "∞",   "in",    "1_000", "1e5.0",  "--1",
  };
  for (const auto& text : refused) {
    const auto r = read_f32(text);
    // The assertion ends the test on an accepted text, so error() is read only from a refusal.
    ASSERT_FALSE(r.has_value()) << text;
    EXPECT_EQ(r.error().message, "invalid float literal") << text;
  }
  EXPECT_EQ(read_f32("").error().message, "cannot parse float from empty string");
}

// F64 shares the grammar (the refusals above) and rounds to the nearest double.
TEST(ReadF64, RoundsToTheNearestDouble) {
  const double inf = std::numeric_limits<double>::infinity();
  struct Case {
    std::string text;
    double value;
  };
  const std::vector<Case> accepted = {
      {"0.1", 0.1},
      {"-2.5e-3", -2.5e-3},
      {"1e39", 1e39},  // beyond float, within double
      {"1e309", inf},
      {"4.9e-324", std::numeric_limits<double>::denorm_min()},
      {"1.00000000000000011102230246251565404236316680908203125", 1.0},  // halfway: even
      {"1.00000000000000011102230246251565404236316680908203126", std::nextafter(1.0, 2.0)},
      {"-Infinity", -inf},
  };
  for (const auto& c : accepted) {
    const auto r = read_f64(c.text);
    ASSERT_TRUE(r.has_value()) << c.text << ": " << r.error().message;
    EXPECT_EQ(r.value(), c.value) << c.text;
  }
  // A sample is enough because both widths run the same grammar code.
  for (const std::string text : {"0x1p3", "1e", " 1", "nan(1)"}) {
    EXPECT_EQ(read_f64(text).error().message, "invalid float literal") << text;
  }
  EXPECT_EQ(read_f64("").error().message, "cannot parse float from empty string");
}

}  // namespace
}  // namespace dla::cmdline
