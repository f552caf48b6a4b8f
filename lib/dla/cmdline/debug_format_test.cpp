// Tests of the debug renderings: the escapes of quoted strings.
#include "dla/cmdline/debug_format.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace dla::cmdline {
namespace {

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
