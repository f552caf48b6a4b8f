/*
 * Reads a number token one character at a time, so its pieces may be split anywhere, and reduces
 * it to a sign, significant digits, a point position and an exponent. The integer conversions
 * parse those digits directly; the float one rebuilds a bounded decimal text and lets from_chars
 * round once. Call clear between tokens, since append only adds to the state.
 */
#include "json_number.hpp"

#include <algorithm>
#include <array>
#include <charconv>
#include <limits>
#include <system_error>

namespace tools {

void JsonNumber::clear() {
  part_ = Part::Integer;
  negative_ = false;
  has_fraction_ = false;
  has_exponent_ = false;
  exponent_negative_ = false;
  sticky_ = false;
  digits_.clear();
  point_ = 0;
  exponent_ = 0;
  shown_.clear();
  length_ = 0;
}

void JsonNumber::append(std::string_view piece) {
  if (shown_.size() < kShownChars) {
    shown_.append(piece.substr(0, kShownChars - shown_.size()));
  }
  length_ += piece.size();

  const auto keep = [this](char c) {
    if (digits_.size() < kKeptDigits) {
      digits_.push_back(c);
    } else if (c != '0') {
      sticky_ = true;
    }
  };
  for (const char c : piece) {
    const bool digit = c >= '0' && c <= '9';
    switch (part_) {
      case Part::Integer:
        if (c == '-') {
          negative_ = true;
        } else if (c == '.') {
          part_ = Part::Fraction;
          has_fraction_ = true;
        } else if (c == 'e' || c == 'E') {
          part_ = Part::ExponentSign;
          has_exponent_ = true;
        } else if (digit && !(c == '0' && digits_.empty())) {
          // Counts even digits that keep drops, so the magnitude survives: 120 gives digits 120
          // and point 3, that is 0.120 × 10^3.
          ++point_;
          keep(c);
        }
        break;
      case Part::Fraction:
        if (c == 'e' || c == 'E') {
          part_ = Part::ExponentSign;
          has_exponent_ = true;
        } else if (c == '0' && digits_.empty()) {
          // 0.05 gives digits 5 and point -1, that is 0.5 × 10^-1.
          --point_;
        } else if (digit) {
          keep(c);
        }
        break;
      case Part::ExponentSign:
        part_ = Part::Exponent;
        if (c == '-') {
          exponent_negative_ = true;
        }
        // A sign ends here; without one, this character is already the first exponent digit and
        // must fall through.
        if (!digit) {
          break;
        }
        [[fallthrough]];
      case Part::Exponent:
        if (digit) {
          // Capping at every step keeps the product within 64 bits however long the exponent is.
          exponent_ = std::min(exponent_ * 10 + (c - '0'), kExponentCap);
        }
        break;
    }
  }
}

std::optional<std::uint64_t> JsonNumber::integer_magnitude() const {
  // An integer token keeps every digit after its leading zeros, so more than
  // 20 of them is beyond any 64-bit value.
  if (!is_integer() || sticky_ || digits_.size() > 20) {
    return std::nullopt;
  }
  std::uint64_t value = 0;
  if (digits_.empty()) {
    return value;
  }
  const auto [end, ec] = std::from_chars(digits_.data(), digits_.data() + digits_.size(), value);
  // Twenty digits can still overflow, as 18446744073709551616 does.
  if (ec != std::errc{} || end != digits_.data() + digits_.size()) {
    return std::nullopt;
  }
  return value;
}

std::optional<std::uint64_t> JsonNumber::to_u64() const {
  const auto magnitude = integer_magnitude();
  // -0 passes as 0.
  if (!magnitude || (negative_ && *magnitude != 0)) {
    return std::nullopt;
  }
  return magnitude;
}

std::optional<std::int32_t> JsonNumber::to_i32() const {
  const auto magnitude = integer_magnitude();
  constexpr std::uint64_t kMax = std::numeric_limits<std::int32_t>::max();
  // The negative side reaches one further: -2147483648 fits, 2147483648 does not.
  if (!magnitude || *magnitude > kMax + (negative_ ? 1 : 0)) {
    return std::nullopt;
  }
  const auto value = static_cast<std::int64_t>(*magnitude);
  return static_cast<std::int32_t>(negative_ ? -value : value);
}

float JsonNumber::to_f32() const {
  const float sign = negative_ ? -1.0f : 1.0f;
  if (digits_.empty()) {
    return sign * 0.0f;
  }
  // Far beyond ±1e6 every value is an infinity or a zero; the clamp keeps the
  // exponent text short.
  const std::int64_t scale = std::clamp<std::int64_t>(
      point_ + (exponent_negative_ ? -exponent_ : exponent_), -1'000'000, 1'000'000);
  std::array<char, kKeptDigits + 32> text{};
  char* out = text.data();
  *out++ = '0';
  *out++ = '.';
  out = std::copy(digits_.begin(), digits_.end(), out);
  // A final 1 stands for the dropped non-zero tail, so an apparent tie rounds away from zero.
  if (sticky_) {
    *out++ = '1';
  }
  *out++ = 'e';
  out = std::to_chars(out, text.data() + text.size(), scale).ptr;

  float value = 0.0f;
  const auto result = std::from_chars(text.data(), out, value, std::chars_format::general);
  // from_chars leaves value untouched here, so the scale tells overflow from underflow: 1e39 has
  // scale 40, 1e-50 has -49.
  if (result.ec == std::errc::result_out_of_range) {
    value = scale > 0 ? std::numeric_limits<float>::infinity() : 0.0f;
  }
  return sign * value;
}

std::string JsonNumber::display() const {
  return length_ > shown_.size() ? shown_ + "..." : shown_;
}

}  // namespace tools
