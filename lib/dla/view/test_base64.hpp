// A plain base64 decoder for the view tests, written apart from the encoder
// so that each checks the other: the standard alphabet, stopping at the
// first '=' of the padding.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

namespace dla::view::testing {

inline std::vector<std::uint8_t> decode_base64(std::string_view coded) {
  constexpr std::string_view alphabet =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::vector<std::uint8_t> bytes;
  std::uint32_t bits = 0;
  int held = 0;
  for (char c : coded) {
    if (c == '=') break;
    bits = bits << 6 | static_cast<std::uint32_t>(alphabet.find(c));
    held += 6;
    if (held >= 8) {
      held -= 8;
      bytes.push_back(static_cast<std::uint8_t>(bits >> held & 255));
    }
  }
  return bytes;
}

}  // namespace dla::view::testing
