// Text renderings of numbers: those the CSV writer puts into fields, and the
// float of a command-line echo. Every byte of the files `model` and `tools`
// write and of their echoes depends on them, so they are fixed here rather
// than left to a locale or to printf. Both float layouts take their digits
// from shortest_digits.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace dla::text {

// A rendered number in a small fixed scratch area (no allocation).
struct RenderedValue {
  // Longest rendering: "-1.2345678901234567e-308" and similar, under 32 bytes.
  std::array<char, 32> bytes{};
  std::size_t size = 0;

  std::string_view view() const { return {bytes.data(), size}; }
};

// Decimal, "-" when negative: "-2147483648", "0", "17".
RenderedValue render_i32(std::int32_t value);
// Decimal: "18446744073709551615".
RenderedValue render_u64(std::uint64_t value);
// The shortest digits that read back as the same double, laid out as
//   "0.0", "-0.0"; "4.0", "100.0", "1000000000000000.0" (up to 16 integer digits);
//   "12.34", "1.3333333333333333"; "0.5", "0.00001" (down to 10^-5);
//   otherwise exponent form "1e16", "1.5e16", "1e-6", "5e-324";
//   "NaN", "inf", "-inf" for values that are not finite.
RenderedValue render_f64(double value);

// A 32-bit float as the programs echo it, with the shortest digits that read
// back to the same float: "1.0", "0.5", "100.0"; exponent form below 1e-4
// (zero excepted) and from 1e16 on: "1e-5", "2.5e16". "inf", "-inf", "NaN",
// "-0.0".
std::string debug_float(float value);

}  // namespace dla::text
