// Tests of the debug renderings: float layouts at the exponent-form bounds
// and the escapes of quoted strings.
#include "dla/cmdline/debug_format.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace dla::cmdline {
namespace {

TEST(DebugFloat, ShortestDigitsInDecimalOrExponentForm) {
  struct Case {
    float value;
    std::string text;
  };
  const float inf = std::numeric_limits<float>::infinity();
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

TEST(DebugQuoted, EscapesWhatDoesNotPrintAndKeepsTheRest) {
  struct Case {
    std::string bytes;
    std::string shown;
  };
  const std::vector<Case> cases = {
      {"out.csv", R"("out.csv")"},
      {"a\"b", R"("a\"b")"},
      {"it's", R"("it\'s")"},
      {"a\\b", R"("a\\b")"},
      {"a\nb\tc\rd", R"("a\nb\tc\rd")"},
      {std::string("a\0b", 3), R"("a\0b")"},
      {"\x1b[1m", R"("\u{1b}[1m")"},
      {"\x7f", R"("\u{7f}")"},
      {"caf\xC3\xA9", "\"caf\xC3\xA9\""},            // é prints
      {"\xE6\x97\xA5", "\"\xE6\x97\xA5\""},          // 日 prints
      {"\xF0\x9F\x98\x80", "\"\xF0\x9F\x98\x80\""},  // an emoji prints
      {"a\xC2\xA0"
       "b",
       R"("a\u{a0}b")"},                  // no-break space
      {"e\xCC\x81", R"("e\u{301}")"},     // combining acute accent
      {"\xE2\x80\x8B", R"("\u{200b}")"},  // zero width space
      {"\xEF\xBB\xBF", R"("\u{feff}")"},
      {"\xEE\x80\x80", R"("\u{e000}")"},  // private use
      {"a b", R"("a b")"},
      {"\xFF", R"("\xFF")"},
      {"a\xE2\x82z", R"("a\xE2\x82z")"},
      {"\xC0\xAF", R"("\xC0\xAF")"},
      {"", R"("")"},
  };
  for (const auto& c : cases) EXPECT_EQ(debug_quoted(c.bytes), c.shown);
}

}  // namespace
}  // namespace dla::cmdline
