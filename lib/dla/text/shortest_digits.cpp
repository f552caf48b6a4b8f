// shortest_digits_of: the digits and exponent of to_chars' scientific form.
#include "dla/text/shortest_digits.hpp"

#include <charconv>
#include <system_error>

namespace dla::text {
namespace {

// Takes apart "d.ddde±XX", the shortest round-trip scientific rendering.
template <typename Float>
shortest_digits digits_of(Float magnitude) {
  // Ample room: a double needs at most 17 digits, a point, 'e', a sign and three exponent digits,
  // 23 characters.
  char sci[48];
  const auto [end, ec] =
      std::to_chars(sci, sci + sizeof sci, magnitude, std::chars_format::scientific);
  (void)ec;
  const std::string_view text(sci, static_cast<std::size_t>(end - sci));
  const std::size_t e_at = text.find('e');
  shortest_digits out;
  for (char c : text.substr(0, e_at)) {
    if (c != '.') out.bytes[out.count++] = c;
  }
  while (out.count > 1 && out.bytes[out.count - 1] == '0') --out.count;
  // from_chars accepts "-" but not "+", so a plus is stepped over: "1.234e+01" leaves "01" and
  // exponent 1.
  std::from_chars(text.data() + e_at + 1 + (text[e_at + 1] == '+' ? 1 : 0),
                  text.data() + text.size(), out.exponent);
  return out;
}

}  // namespace

shortest_digits shortest_digits_of(double magnitude) {
  return digits_of(magnitude);
}

// Widening to double first would give 0.1f the digits of 0.10000000149011612 instead of "1".
shortest_digits shortest_digits_of(float magnitude) {
  return digits_of(magnitude);
}

}  // namespace dla::text
