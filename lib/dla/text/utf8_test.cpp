// Tests of the UTF-8 decoder: where invalid pieces begin and end.
#include "dla/text/utf8.hpp"

#include <gtest/gtest.h>

namespace dla::text {
namespace {

TEST(Utf8, InvalidPiecesAreTheLongestBrokenPrefix) {
  struct Case {
    std::string bytes;
    std::string lossy;
  };
  const std::string r = "\xEF\xBF\xBD";
  const std::vector<Case> cases = {
      {"abc", "abc"},
      {"\xC3\xA9", "\xC3\xA9"},
      {"\xFF", r},
      {"a\xE2\x82", "a" + r},  // a truncated three-byte character is one piece
      {"\xE2\x82z", r + "z"},
      {"\xF0\x28", r + "("},        // a bad second byte ends the piece before it
      {"\xC0\xAF", r + r},          // overlong lead byte: every byte on its own
      {"\xED\xA0\x80", r + r + r},  // surrogates are not characters
      {"\xF4\x90\x80\x80", r + r + r + r},
      {"\xF0\x9F\x98\x80", "\xF0\x9F\x98\x80"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(utf8_lossy(c.bytes), c.lossy);
    EXPECT_EQ(is_valid_utf8(c.bytes), c.bytes == c.lossy);
  }
}

}  // namespace
}  // namespace dla::text
