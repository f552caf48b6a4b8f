// Text renderings of the numbers the CSV writer puts into fields. Every byte of
// the files `model` and `tools` write depends on them, so they are fixed here
// rather than left to a locale or to printf.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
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

}  // namespace dla::text
