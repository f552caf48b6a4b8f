// Readers of typed argument values with the reasons the parser reports for
// texts they refuse.
#include "dla/cmdline/value_readers.hpp"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <limits>

namespace dla::cmdline {

namespace {

constexpr const char* kEmptyInt = "cannot parse integer from empty string";
constexpr const char* kInvalidDigit = "invalid digit found in string";
constexpr const char* kTooLarge = "number too large to fit in target type";
constexpr const char* kTooSmall = "number too small to fit in target type";

bool is_digit(char c) {
  return c >= '0' && c <= '9';
}

bool equals_ignoring_case(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    char c = a[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != b[i]) return false;
  }
  return true;
}

// Digits are read left to right and the first fault met decides the reason:
// an overflow before a bad character reports the overflow.
template <class T>
ReadResult<T> read_digits(std::string_view digits, bool negative) {
  T value = 0;
  for (char c : digits) {
    if (!is_digit(c)) return unexpected(error(std::string(kInvalidDigit)));
    const T d = static_cast<T>(c - '0');
    if (!negative) {
      if (value > (std::numeric_limits<T>::max() - d) / 10)
        return unexpected(error(std::string(kTooLarge)));
      value = static_cast<T>(value * 10 + d);
    } else {
      if (value < (std::numeric_limits<T>::min() + d) / 10)
        return unexpected(error(std::string(kTooSmall)));
      value = static_cast<T>(value * 10 - d);
    }
  }
  return {value};
}

}  // namespace

ReadResult<std::uint64_t> read_u64(std::string_view text) {
  if (text.empty()) return unexpected(error(std::string(kEmptyInt)));
  if (text[0] == '+') {
    if (text.size() == 1) return unexpected(error(std::string(kInvalidDigit)));
    text.remove_prefix(1);
  }
  return read_digits<std::uint64_t>(text, false);
}

ReadResult<std::int64_t> read_i64(std::string_view text) {
  if (text.empty()) return unexpected(error(std::string(kEmptyInt)));
  bool negative = false;
  if (text[0] == '+' || text[0] == '-') {
    if (text.size() == 1) return unexpected(error(std::string(kInvalidDigit)));
    negative = text[0] == '-';
    text.remove_prefix(1);
  }
  return read_digits<std::int64_t>(text, negative);
}

ReadResult<std::uint32_t> read_u32_in_range(std::string_view text) {
  const auto wide = read_i64(text);
  if (!wide) return unexpected(wide.error());
  const std::int64_t v = wide.value();
  if (v < 0 || v > std::numeric_limits<std::uint32_t>::max()) {
    return unexpected(error(std::to_string(v) + " is not in 0..=4294967295"));
  }
  return {static_cast<std::uint32_t>(v)};
}

namespace {

// The shared reading of F32 and F64 texts; `convert` is strtof or strtod.
// strtof and strtod round correctly (glibc), give infinity on overflow and
// the correctly rounded subnormal or zero on underflow.
template <class T, class Convert>
ReadResult<T> read_floating(std::string_view text, Convert convert) {
  if (text.empty()) return unexpected(error(std::string("cannot parse float from empty string")));
  const std::string invalid = "invalid float literal";

  bool negative = false;
  std::string_view body = text;
  if (body[0] == '+' || body[0] == '-') {
    negative = body[0] == '-';
    body.remove_prefix(1);
  }
  const T sign = negative ? T(-1) : T(1);
  if (equals_ignoring_case(body, "inf") || equals_ignoring_case(body, "infinity")) {
    return {sign * std::numeric_limits<T>::infinity()};
  }
  if (equals_ignoring_case(body, "nan")) {
    return {std::copysign(std::numeric_limits<T>::quiet_NaN(), sign)};
  }

  // Check the whole grammar first: the conversion below would also take hex
  // forms, "nan(...)", leading spaces and other texts that are refused here.
  std::size_t i = 0;
  std::size_t mantissa_digits = 0;
  while (i < body.size() && is_digit(body[i])) ++i, ++mantissa_digits;
  if (i < body.size() && body[i] == '.') {
    ++i;
    while (i < body.size() && is_digit(body[i])) ++i, ++mantissa_digits;
  }
  if (mantissa_digits == 0) return unexpected(error(invalid));
  if (i < body.size() && (body[i] == 'e' || body[i] == 'E')) {
    ++i;
    if (i < body.size() && (body[i] == '+' || body[i] == '-')) ++i;
    std::size_t exponent_digits = 0;
    while (i < body.size() && is_digit(body[i])) ++i, ++exponent_digits;
    if (exponent_digits == 0) return unexpected(error(invalid));
  }
  if (i != body.size()) return unexpected(error(invalid));

  // The text holds only digits, '.', 'e', signs, so the C locale's decimal
  // point is the one used.
  const std::string checked(body);
  errno = 0;
  const T magnitude = convert(checked.c_str(), nullptr);
  return {sign * magnitude};
}

}  // namespace

ReadResult<float> read_f32(std::string_view text) {
  return read_floating<float>(text, [](const char* s, char** end) { return std::strtof(s, end); });
}

ReadResult<double> read_f64(std::string_view text) {
  return read_floating<double>(text, [](const char* s, char** end) { return std::strtod(s, end); });
}

}  // namespace dla::cmdline
