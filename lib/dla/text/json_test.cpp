// Tests of the JSON renderings: which bytes of a string are escaped and how.
#include "dla/text/json.hpp"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

namespace dla::text {
namespace {

TEST(JsonString, EscapesWhatRfc8259RequiresAndPassesTheRestThrough) {
  struct Case {
    std::string raw;
    std::string json;
  };
  const std::vector<Case> cases = {
      {"", "\"\""},
      {"plain text", "\"plain text\""},
      {"say \"hi\"", "\"say \\\"hi\\\"\""},
      {"a\\b", "\"a\\\\b\""},
      {"/", "\"/\""},  // '/' may be escaped but need not be
      {"l1\nl2\r\t", "\"l1\\nl2\\r\\t\""},
      {std::string("\0", 1), "\"\\u0000\""},
      {"\x01\x08\x0b\x0c\x1b\x1f", "\"\\u0001\\u0008\\u000b\\u000c\\u001b\\u001f\""},
      {" ~\x7f", "\" ~\x7f\""},                        // DEL is not a control for JSON
      {"\xC3\xA9t\xC3\xA9", "\"\xC3\xA9t\xC3\xA9\""},  // UTF-8 as it is
      {"\xF0\x9F\x98\x80", "\"\xF0\x9F\x98\x80\""},
      {"a\xFF"
       "b",
       "\"a\xEF\xBF\xBD"
       "b\""},  // an invalid byte becomes U+FFFD
  };
  for (const auto& c : cases) EXPECT_EQ(json_string(c.raw), c.json) << c.raw;
}

TEST(JsonNumber, ShortestDigitsAndNullForWhatJsonCannotHold) {
  EXPECT_EQ(json_number(1.5), "1.5");
  EXPECT_EQ(json_number(0.1), "0.1");
  EXPECT_EQ(json_number(std::numeric_limits<double>::quiet_NaN()), "null");
  EXPECT_EQ(json_number(-std::numeric_limits<double>::infinity()), "null");
}

}  // namespace
}  // namespace dla::text
