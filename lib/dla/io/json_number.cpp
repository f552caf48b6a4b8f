// JsonNumber: gathering a number token's text and converting it exactly to
// the integer and float types of a history's fields.
#include "dla/io/json_number.hpp"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstring>
#include <limits>
#include <system_error>

namespace dla::io {

void JsonNumber::clear() {
  raw_size_ = 0;
  length_ = 0;
  long_ = false;
}

void JsonNumber::append(std::string_view piece) {
  length_ += piece.size();
  if (!long_) {
    if (raw_size_ + piece.size() <= kRawChars) {
      std::memcpy(raw_ + raw_size_, piece.data(), piece.size());
      raw_size_ += piece.size();
      return;
    }
    // Too long to keep: from here on only its decimal value is gathered. The
    // first characters stay for messages.
    long_ = true;
    decimal_ = Decimal{};
    decimal_.scan(raw());
    const std::size_t room = kRawChars - raw_size_;
    std::memcpy(raw_ + raw_size_, piece.data(), room);
    raw_size_ += room;
  }
  decimal_.scan(piece);
}

bool JsonNumber::is_integer() const {
  if (long_) {
    return !decimal_.has_fraction && !decimal_.has_exponent;
  }
  return raw().find_first_of(".eE") == std::string_view::npos;
}

std::optional<std::uint64_t> JsonNumber::to_u64() const {
  if (!is_integer()) {
    return std::nullopt;
  }
  if (long_) {
    // Every digit after an integer's leading zeros is kept, and more than 20
    // of them is beyond any 64-bit value.
    return std::nullopt;
  }
  const std::string_view text = is_negative() ? raw().substr(1) : raw();
  std::uint64_t value = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc{} || end != text.data() + text.size() || (is_negative() && value != 0)) {
    return std::nullopt;
  }
  return value;
}

std::optional<std::int32_t> JsonNumber::to_i32() const {
  if (!is_integer() || long_) {
    return std::nullopt;
  }
  std::int32_t value = 0;
  const auto [end, ec] = std::from_chars(raw_, raw_ + raw_size_, value);
  if (ec != std::errc{} || end != raw_ + raw_size_) {
    return std::nullopt;
  }
  return value;
}

float JsonNumber::to_f32() const {
  if (long_) {
    return decimal_.to_f32();
  }
  float value = 0.0f;
  const auto result = std::from_chars(raw_, raw_ + raw_size_, value, std::chars_format::general);
  if (result.ec == std::errc{}) {
    return value;
  }
  // Beyond the float range: the decimal value says whether it is an
  // infinity or a zero.
  Decimal decimal;
  decimal.scan(raw());
  return decimal.to_f32();
}

std::string JsonNumber::display() const {
  const std::string_view shown = raw().substr(0, kShownChars);
  return length_ > shown.size() ? std::string(shown) + "..." : std::string(shown);
}

void JsonNumber::Decimal::scan(std::string_view piece) {
  const auto keep = [this](char c) {
    if (digit_count < kKeptDigits) {
      digits[digit_count++] = c;
    } else if (c != '0') {
      sticky = true;
    }
  };
  for (const char c : piece) {
    const bool digit = c >= '0' && c <= '9';
    switch (part) {
      case Part::Integer:
        if (c == '-') {
          negative = true;
        } else if (c == '.') {
          part = Part::Fraction;
          has_fraction = true;
        } else if (c == 'e' || c == 'E') {
          part = Part::ExponentSign;
          has_exponent = true;
        } else if (digit && !(c == '0' && digit_count == 0)) {
          ++point;
          keep(c);
        }
        break;
      case Part::Fraction:
        if (c == 'e' || c == 'E') {
          part = Part::ExponentSign;
          has_exponent = true;
        } else if (c == '0' && digit_count == 0) {
          --point;
        } else if (digit) {
          keep(c);
        }
        break;
      case Part::ExponentSign:
        part = Part::Exponent;
        if (c == '-') {
          exponent_negative = true;
        }
        if (!digit) {
          break;
        }
        [[fallthrough]];
      case Part::Exponent:
        if (digit) {
          exponent = std::min(exponent * 10 + (c - '0'), kExponentCap);
        }
        break;
    }
  }
}

float JsonNumber::Decimal::to_f32() const {
  const float sign = negative ? -1.0f : 1.0f;
  if (digit_count == 0) {
    return sign * 0.0f;
  }
  // Far beyond ±1e6 every value is an infinity or a zero; the clamp keeps the
  // exponent text short.
  const std::int64_t scale = std::clamp<std::int64_t>(
      point + (exponent_negative ? -exponent : exponent), -1'000'000, 1'000'000);
  std::array<char, kKeptDigits + 32> text;
  char* out = text.data();
  *out++ = '0';
  *out++ = '.';
  out = std::copy(digits, digits + digit_count, out);
  if (sticky) {
    *out++ = '1';
  }
  *out++ = 'e';
  out = std::to_chars(out, text.data() + text.size(), scale).ptr;

  float value = 0.0f;
  const auto result = std::from_chars(text.data(), out, value, std::chars_format::general);
  if (result.ec == std::errc::result_out_of_range) {
    value = scale > 0 ? std::numeric_limits<float>::infinity() : 0.0f;
  }
  return sign * value;
}

}  // namespace dla::io
