// The JSON renderings of a number and of a string, shared by every JSON file
// the toolkit writes: a number with the shortest digits that read back the
// same (null when not finite, which JSON cannot hold); a string quoted with
// the escapes RFC 8259 requires after its bytes are made valid UTF-8
// (invalid pieces become U+FFFD). '"' and '\' are escaped with a backslash,
// newline, carriage return and tab by their short forms, the other controls
// below 0x20 as \u00XX; DEL and non-ASCII characters are written as they are.
#pragma once

#include <string>
#include <string_view>

namespace dla::text {

std::string json_number(double v);
std::string json_string(std::string_view raw);

}  // namespace dla::text
