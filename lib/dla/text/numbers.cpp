// Renderings of integers and 64-bit floats into a CSV field's scratch area.
#include "dla/text/numbers.hpp"

#include <string>

#include <charconv>
#include <cmath>
#include <cstring>

#include "dla/text/shortest_digits.hpp"

namespace dla::text {

namespace {

void append(RenderedValue& out, char byte) {
  out.bytes[out.size++] = byte;
}

void append(RenderedValue& out, std::string_view text) {
  std::memcpy(out.bytes.data() + out.size, text.data(), text.size());
  out.size += text.size();
}

// A count of zero appends nothing, which render_f64 relies on when the digits end exactly at the
// decimal point.
void append_zeros(RenderedValue& out, int count) {
  for (int i = 0; i < count; ++i) append(out, '0');
}

// Plain decimal, "-" before negative values: to_chars never adds a "+" or
// leading zeros. The scratch area holds the longest 64-bit number.
template <typename Integer>
void append_int(RenderedValue& out, Integer value) {
  // Writing starts at the current size, so a number can follow text already rendered, as the
  // exponent follows its 'e'.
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
  // NaN is tested before the sign, so a NaN with its sign bit set gets no "-".
  if (std::isnan(value)) {
    append(out, "NaN");
    return out;
  }
  // signbit also catches -0.0, which a comparison with zero would miss.
  if (std::signbit(value)) {
    append(out, '-');
    value = -value;
  }
  if (std::isinf(value)) {
    append(out, "inf");
    return out;
  }
  // Zero has to leave here: shortest_digits_of takes only magnitudes above zero.
  if (value == 0.0) {
    append(out, "0.0");
    return out;
  }

  const shortest_digits shortest = shortest_digits_of(std::fabs(value));
  const std::string_view d = shortest.digits();
  const int n = static_cast<int>(d.size());
  // value = d × 10^e with e = k − n: k is where the decimal point falls.
  const int k = shortest.exponent + 1;
  // For 12.34 the digits are "1234", so n = 4, k = 2 and e = -2, and the second branch writes
  // "12", "." and "34".
  const int e = k - n;

  // 100.0 has d = "1", k = 3 and e = 2, giving "1", "00" and ".0". 1e16 has k = 17 and falls
  // through to exponent form.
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
    // 0.00001 has k = -4, so four zeros go before the "1"; 1e-6 has k = -5 and takes the exponent
    // form.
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

std::string debug_float(float value) {
  if (std::isnan(value)) return "NaN";
  std::string out = std::signbit(value) ? "-" : "";
  if (std::isinf(value)) return out + "inf";
  const float magnitude = std::fabs(value);
  if (magnitude == 0.0f) return out + "0.0";

  const shortest_digits shortest = shortest_digits_of(magnitude);
  const std::string_view digits = shortest.digits();
  const int exponent = shortest.exponent;

  // The limits are compared as floats, so 0.0001f itself stays decimal and the float just below it
  // does not.
  if (magnitude < 1e-4f || magnitude >= 1e16f) {
    out += digits[0];
    if (digits.size() > 1) {
      out += '.';
      out.append(digits.substr(1));
    }
    out += 'e';
    out += std::to_string(exponent);
    return out;
  }
  if (exponent >= 0) {
    const auto int_digits = static_cast<std::size_t>(exponent) + 1;
    if (digits.size() <= int_digits) {
      out += digits;
      // 100.0f has exponent 2, so int_digits is 3 and the single digit "1" is padded with two
      // zeros.
      out.append(int_digits - digits.size(), '0');
      out += ".0";
    } else {
      out.append(digits.substr(0, int_digits));
      out += '.';
      out.append(digits.substr(int_digits));
    }
  } else {
    out += "0.";
    // Exponent -1 needs no zero after the point (0.5), and -4 needs three (0.0001).
    out.append(static_cast<std::size_t>(-exponent - 1), '0');
    out += digits;
  }
  return out;
}

}  // namespace dla::text
