// Tests of clustra's argument conversion: accepted prefixes and trailing text,
// range limits, and the messages that name a refused argument.
#include "clustra/arguments.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace clustra {
namespace {

TEST(Arguments, Int32Conversion) {
  struct Case {
    const char* text;
    std::int32_t value;
    ConversionError error;
  };
  // The out-of-range rows reach both checks in toInt32: 2147483648 parses as a long long and fails
  // the 32-bit limits, while the 23-digit number overflows strtoll itself. "- 5" is no number
  // because the sign must touch the digits. The minimum is written as a subtraction since
  // 2147483648 does not fit a 32-bit int.
  const std::vector<Case> cases = {
      {"7", 7, ConversionError::None},
      {"7x", 7, ConversionError::None},
      {"12abc", 12, ConversionError::None},
      {"3.9", 3, ConversionError::None},
      {"  \t+42", 42, ConversionError::None},
      {"-1", -1, ConversionError::None},
      {"-0", 0, ConversionError::None},
      {"2147483647", 2147483647, ConversionError::None},
      {"-2147483648", -2147483647 - 1, ConversionError::None},
      {"2147483648", 0, ConversionError::OutOfRange},
      {"-2147483649", 0, ConversionError::OutOfRange},
      {"99999999999999999999999", 0, ConversionError::OutOfRange},
      {"", 0, ConversionError::NotANumber},
      {"   ", 0, ConversionError::NotANumber},
      {"abc", 0, ConversionError::NotANumber},
      {"x7", 0, ConversionError::NotANumber},
      {"+", 0, ConversionError::NotANumber},
      {"- 5", 0, ConversionError::NotANumber},
  };
  for (const auto& c : cases) {
    const auto got = toInt32(c.text);
    EXPECT_EQ(got.error, c.error) << "'" << c.text << "'";
    // The value is compared only after a successful conversion; for a refused text the error alone
    // is checked.
    if (c.error == ConversionError::None) {
      EXPECT_EQ(got.value, c.value) << "'" << c.text << "'";
    }
  }
}

TEST(Arguments, DoubleConversion) {
  struct Case {
    const char* text;
    double value;
    ConversionError error;
  };
  // Exact comparison works because the parsed text and the literal round to the same double.
  // "1e-400" lies below even the smallest subnormal, and "e5" has an exponent but no digits before
  // it.
  const std::vector<Case> cases = {
      {"0.5", 0.5, ConversionError::None},        {" 0.3xyz", 0.3, ConversionError::None},
      {"1e-1", 0.1, ConversionError::None},       {"-2", -2.0, ConversionError::None},
      {"1", 1.0, ConversionError::None},          {".5", 0.5, ConversionError::None},
      {"inf", INFINITY, ConversionError::None},   {"1e999", 0, ConversionError::OutOfRange},
      {"1e-400", 0, ConversionError::OutOfRange}, {"", 0, ConversionError::NotANumber},
      {"half", 0, ConversionError::NotANumber},   {"e5", 0, ConversionError::NotANumber},
  };
  for (const auto& c : cases) {
    const auto got = toDouble(c.text);
    EXPECT_EQ(got.error, c.error) << "'" << c.text << "'";
    if (c.error == ConversionError::None) {
      EXPECT_EQ(got.value, c.value) << "'" << c.text << "'";
    }
  }
  // NaN is unequal to itself, so it cannot be a row in the table above.
  EXPECT_TRUE(std::isnan(toDouble("nan").value));
  EXPECT_TRUE(toDouble("nan").ok());
}

TEST(Arguments, MessageNamesTheArgumentAndQuotesItsText) {
  EXPECT_EQ(conversionMessage("seed", "abc", ConversionError::NotANumber),
            "Invalid seed 'abc': not a number");
  // 3000000000 is a well-formed number above the 32-bit maximum of 2147483647, but the message
  // depends only on the error passed in; nothing is converted here.
  EXPECT_EQ(conversionMessage("maxParticles", "3000000000", ConversionError::OutOfRange),
            "Invalid maxParticles '3000000000': out of range");
}

}  // namespace
}  // namespace clustra
