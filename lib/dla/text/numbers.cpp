// Renderings of integers and 64-bit floats into a CSV field's scratch area.
#include "dla/text/numbers.hpp"

#include <charconv>
#include <cmath>
#include <cstring>

namespace dla::text {

namespace {

void append(RenderedValue& out, char byte) {
  out.bytes[out.size++] = byte;
}

void append(RenderedValue& out, std::string_view text) {
  std::memcpy(out.bytes.data() + out.size, text.data(), text.size());
  out.size += text.size();
}

void append_zeros(RenderedValue& out, int count) {
  for (int i = 0; i < count; ++i) append(out, '0');
}

// Plain decimal, "-" before negative values: to_chars never adds a "+" or
// leading zeros. The scratch area holds the longest 64-bit number.
template <typename Integer>
void append_int(RenderedValue& out, Integer value) {
  char* first = out.bytes.data() + out.size;
  auto [end, ec] = std::to_chars(first, out.bytes.data() + out.bytes.size(), value);
  (void)ec;
  out.size = static_cast<std::size_t>(end - out.bytes.data());
}

}  // namespace

RenderedValue render_i32(std::int32_t value) {
  RenderedValue out;
  append_int(out, value);
  return out;
}

RenderedValue render_u64(std::uint64_t value) {
  RenderedValue out;
  append_int(out, value);
  return out;
}

RenderedValue render_f64(double value) {
  RenderedValue out;
  if (std::isnan(value)) {
    append(out, "NaN");
    return out;
  }
  if (std::signbit(value)) {
    append(out, '-');
    value = -value;
  }
  if (std::isinf(value)) {
    append(out, "inf");
    return out;
  }
  if (value == 0.0) {
    append(out, "0.0");
    return out;
  }

  // The shortest round-trip digits come from to_chars in scientific form,
  // "d.ddde±XX"; the layout around them is this writer's own.
  char sci[40];
  auto [end, ec] = std::to_chars(sci, sci + sizeof sci, value, std::chars_format::scientific);
  (void)ec;
  const std::string_view text(sci, static_cast<std::size_t>(end - sci));
  const std::size_t e_at = text.find('e');
  char digit_bytes[24];
  int n = 0;
  for (char c : text.substr(0, e_at)) {
    if (c != '.') digit_bytes[n++] = c;
  }
  while (n > 1 && digit_bytes[n - 1] == '0') --n;
  int exponent10 = 0;  // value = d.ddd × 10^exponent10
  std::from_chars(text.data() + e_at + 1 + (text[e_at + 1] == '+' ? 1 : 0),
                  text.data() + text.size(), exponent10);
  const std::string_view d(digit_bytes, static_cast<std::size_t>(n));
  // value = d × 10^e with e = k − n: k is where the decimal point falls.
  const int k = exponent10 + 1;
  const int e = k - n;

  if (e >= 0 && k <= 16) {
    append(out, d);
    append_zeros(out, e);
    append(out, ".0");
  } else if (k > 0 && k <= 16) {
    append(out, d.substr(0, static_cast<std::size_t>(k)));
    append(out, '.');
    append(out, d.substr(static_cast<std::size_t>(k)));
  } else if (k > -5 && k <= 0) {
    append(out, "0.");
    append_zeros(out, -k);
    append(out, d);
  } else {
    append(out, d[0]);
    if (n > 1) {
      append(out, '.');
      append(out, d.substr(1));
    }
    append(out, 'e');
    append_int(out, k - 1);
  }
  return out;
}

}  // namespace dla::text
