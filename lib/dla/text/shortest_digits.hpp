// The shortest decimal digits that read back as the same binary value, with
// the power of ten of the first digit: the one source of digits for both
// layouts of a float in the toolkit's output (the CSV field, render_f64, and
// the echo of a command line, debug_float). The layout around the digits is
// each caller's own.
#pragma once

#include <array>
#include <cstddef>
#include <string_view>

namespace dla::text {

struct shortest_digits {
  // The digits, no leading or trailing zero: value = d.ddd × 10^exponent.
  std::array<char, 24> bytes;  // the first `count` are set
  std::size_t count = 0;
  int exponent = 0;

  std::string_view digits() const { return {bytes.data(), count}; }
};

// For a finite magnitude above zero; the digits are those of the shortest
// round-trip rendering of that type (to_chars), so a float gets a float's.
shortest_digits shortest_digits_of(double magnitude);
shortest_digits shortest_digits_of(float magnitude);

}  // namespace dla::text
