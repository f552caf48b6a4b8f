// Fuzz target of the CSV writer's number renderings. A double is built from
// eight input bytes and rendered; the text must read back to the same bits
// (every NaN renders "NaN"), carry no digit more than needed, and follow the
// layout of the files: ".0" after integral values in positional form, the
// exponent form only below 10^-5 or from 10^16 on, no "+" and no leading
// zeros in the exponent. The integer renderings ride along on the same bytes.
#include <bit>
#include <charconv>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <system_error>

#include "dla/text/numbers.hpp"
#include "fuzz_check.hpp"

namespace {

using fuzzcheck::require;

// Whether `text` reads back as exactly `value`.
bool reads_back(std::string_view text, double value) {
  double back = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), back);
  return ec == std::errc{} && end == text.data() + text.size() &&
         std::bit_cast<std::uint64_t>(back) == std::bit_cast<std::uint64_t>(value);
}

// The layout, built from the shortest digits the standard library finds:
// d (n digits, no trailing zeros) and k, the position of the decimal point.
std::string expected_layout(double magnitude) {
  if (magnitude == 0) return "0.0";
  char buf[64];
  const auto [end, ec] =
      std::to_chars(buf, buf + sizeof buf, magnitude, std::chars_format::scientific);
  require(ec == std::errc{}, "to_chars failed");
  const std::string_view sci(buf, static_cast<std::size_t>(end - buf));
  const std::size_t e_at = sci.find('e');
  std::string digits;
  for (const char c : sci.substr(0, e_at))
    if (c != '.') digits += c;
  while (digits.size() > 1 && digits.back() == '0') digits.pop_back();
  int exponent10 = 0;
  const std::string_view exp_text = sci.substr(e_at + 1);
  const bool negative = exp_text[0] == '-';
  std::from_chars(exp_text.data() + 1, exp_text.data() + exp_text.size(), exponent10);
  if (negative) exponent10 = -exponent10;

  const int n = static_cast<int>(digits.size());
  const int k = exponent10 + 1;
  const int e = k - n;
  if (e >= 0 && k <= 16) return digits + std::string(static_cast<std::size_t>(e), '0') + ".0";
  if (k > 0 && k <= 16) return digits.substr(0, k) + "." + digits.substr(k);
  if (k > -5 && k <= 0) {
    std::string out = "0.";
    out.append(static_cast<std::size_t>(-k), '0');
    return out.append(digits);
  }
  std::string out = digits.substr(0, 1);
  if (n > 1) out.append(".").append(digits, 1);
  return out + "e" + std::to_string(k - 1);
}

// Whether the rendering has more significant digits than needed: the value
// rounded to one digit less, either way, must not read back as the value.
bool has_spare_digit(double magnitude, std::string_view rendered) {
  std::string digits;
  int point = -1;  // digits before the decimal point in positional form
  int exponent = 0;
  const std::size_t e_at = rendered.find('e');
  const std::string_view mantissa = rendered.substr(0, e_at);
  for (const char c : mantissa) {
    if (c == '.')
      point = static_cast<int>(digits.size());
    else
      digits += c;
  }
  if (point < 0) point = static_cast<int>(digits.size());
  if (e_at != std::string_view::npos) {
    const std::string_view t = rendered.substr(e_at + 1);
    const bool negative = !t.empty() && t[0] == '-';
    std::from_chars(t.data() + (negative ? 1 : 0), t.data() + t.size(), exponent);
    if (negative) exponent = -exponent;
  }
  // Strip leading zeros (positional form below 1) and trailing zeros.
  std::size_t first = 0;
  while (first + 1 < digits.size() && digits[first] == '0') ++first;
  int k = point - static_cast<int>(first) + exponent;  // value = 0.d * 10^k
  digits = digits.substr(first);
  while (digits.size() > 1 && digits.back() == '0') digits.pop_back();
  if (digits.size() <= 1) return false;
  const std::string shorter = digits.substr(0, digits.size() - 1);
  for (int up = 0; up <= 1; ++up) {
    std::string d = shorter;
    int kk = k;
    if (up) {
      int i = static_cast<int>(d.size()) - 1;
      while (i >= 0 && d[i] == '9') d[i--] = '0';
      if (i < 0) {
        d.insert(d.begin(), '1');
        d.pop_back();
        ++kk;
      } else {
        ++d[i];
      }
    }
    const std::string text = "0." + d + "e" + std::to_string(kk);
    if (reads_back(text, magnitude)) return true;
  }
  return false;
}

void check_f64(double value) {
  const dla::text::RenderedValue r = dla::text::render_f64(value);
  const std::string text(r.view());
  require(r.size > 0 && r.size < r.bytes.size(), "rendering size out of range", text);
  if (std::isnan(value)) {
    require(text == "NaN", "NaN renders as \"NaN\"", text);
    return;
  }
  if (std::isinf(value)) {
    require(text == (value > 0 ? "inf" : "-inf"), "infinity renders as \"inf\"/\"-inf\"", text);
    return;
  }
  require(reads_back(text, value), "the rendering reads back to the same bits", text);
  require(text.find('+') == std::string::npos, "no \"+\" in a rendering", text);
  for (const char c : text)
    require((c >= '0' && c <= '9') || c == '-' || c == '.' || c == 'e',
            "only digits, \"-\", \".\", \"e\"", text);
  require(std::signbit(value) == (text[0] == '-'), "a \"-\" exactly for negative values", text);
  const double magnitude = std::fabs(value);
  const std::string body = text.substr(std::signbit(value) ? 1 : 0);
  require(body == expected_layout(magnitude), "the layout rules",
          text + " expected " + expected_layout(magnitude));
  require(!has_spare_digit(magnitude, body), "no digit more than needed", text);

  const bool exponent_form = body.find('e') != std::string::npos;
  require(exponent_form == (magnitude != 0 && (magnitude < 1e-5 || magnitude >= 1e16)),
          "the exponent form exactly below 10^-5 and from 10^16 on", text);
  if (!exponent_form) {
    require(body.find('.') != std::string::npos && body.back() != '.',
            "a digit on each side of the point in positional form", text);
    if (std::trunc(magnitude) == magnitude)
      require(fuzzcheck::ends_with(body, ".0"), "integral values end in \".0\"", text);
  } else {
    const std::string_view exp = std::string_view(body).substr(body.find('e') + 1);
    const std::string_view digits = exp.substr(exp[0] == '-' ? 1 : 0);
    require(!digits.empty() && (digits[0] != '0'), "no leading zeros in the exponent", text);
  }
}

void check_i32(std::int32_t value) {
  const std::string text(dla::text::render_i32(value).view());
  require(text == std::to_string(value), "i32 renders in plain decimal", text);
}

void check_u64(std::uint64_t value) {
  const std::string text(dla::text::render_u64(value).view());
  require(text == std::to_string(value), "u64 renders in plain decimal", text);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::uint64_t bits = 0;
  std::memcpy(&bits, data, size < 8 ? size : 8);
  check_f64(std::bit_cast<double>(bits));
  check_i32(static_cast<std::int32_t>(static_cast<std::uint32_t>(bits)));
  check_u64(bits);
  // Inputs longer than eight bytes give more doubles, so a run covers more values.
  for (std::size_t at = 8; at + 8 <= size; at += 8) {
    std::memcpy(&bits, data + at, 8);
    check_f64(std::bit_cast<double>(bits));
  }
  return 0;
}
