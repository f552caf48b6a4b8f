// Three bytes become four characters; the last group is padded with '='.
#include "dla/view/base64.hpp"

namespace dla::view {

// Packs each three bytes into a 24-bit group, cuts it into four 6-bit alphabet indices, and pads a
// shorter last group.
void append_base64(std::span<const std::uint8_t> bytes, std::string& out) {
  static constexpr char alphabet[] =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  // The group count is rounded up: 4 bytes give (4 + 2) / 3 = 2 groups, so 8 characters.
  out.reserve(out.size() + (bytes.size() + 2) / 3 * 4);
  std::size_t i = 0;
  for (; i + 3 <= bytes.size(); i += 3) {
    const std::uint32_t group = std::uint32_t{bytes[i]} << 16 | std::uint32_t{bytes[i + 1]} << 8 |
                                std::uint32_t{bytes[i + 2]};
    out += alphabet[group >> 18];
    out += alphabet[group >> 12 & 63];
    out += alphabet[group >> 6 & 63];
    out += alphabet[group & 63];
  }
  const std::size_t rest = bytes.size() - i;
  if (rest == 0) return;
  // Absent bytes count as zero bits: "f" is 0x660000, giving indices 25 and 32, hence "Zg==".
  std::uint32_t group = std::uint32_t{bytes[i]} << 16;
  if (rest == 2) group |= std::uint32_t{bytes[i + 1]} << 8;
  out += alphabet[group >> 18];
  out += alphabet[group >> 12 & 63];
  out += rest == 2 ? alphabet[group >> 6 & 63] : '=';
  out += '=';
}

}  // namespace dla::view
