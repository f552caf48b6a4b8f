// UTF-8 decoding of raw argument bytes: process arguments and paths are byte
// strings that need not be valid text, and both the parser's messages and the
// debug renderings must say what they do with the bytes that are not.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace dla::text {

// One step of decoding at the front of `bytes` (which must not be empty):
// either a whole character, or the longest prefix of a character that the
// bytes break off (at least one byte), which counts as one invalid piece.
struct Utf8Step {
  std::uint32_t code_point = 0;
  std::size_t length = 1;
  bool valid = false;
};

Utf8Step decode_utf8(std::string_view bytes);

bool is_valid_utf8(std::string_view bytes);

// The text with every invalid piece replaced by U+FFFD.
std::string utf8_lossy(std::string_view bytes);

}  // namespace dla::text
