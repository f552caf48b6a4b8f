// JsonNumber: the text of one JSON number token, gathered piece by piece as a
// streaming parser hands it over, and converted exactly from its decimal text.
//
// The conversions work on the decimal digits, never through a double: a
// decimal first rounded to double and then to float is not always the float
// nearest to the decimal (1.000000059604644775390625000001 would come out as
// 1 instead of 1.00000012). Memory stays bounded however long the token is:
// past the first digits only whether any further digit is non-zero matters.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tools {

class JsonNumber {
 public:
  // Forgets the previous token.
  void clear();
  // Appends the next piece of a token that is valid JSON number syntax.
  void append(std::string_view piece);

  // True when the token has neither a fraction nor an exponent.
  bool is_integer() const { return !has_fraction_ && !has_exponent_; }
  bool is_negative() const { return negative_; }

  // The value, when the token is an integer in the type's range.
  std::optional<std::uint64_t> to_u64() const;
  std::optional<std::int32_t> to_i32() const;
  // The float nearest to the decimal value (ties to even); beyond the float
  // range that is an infinity, below it a zero of the token's sign.
  float to_f32() const;

  // The token as written, cut after its first 40 characters, for messages.
  std::string display() const;

 private:
  enum class Part : std::uint8_t { Integer, Fraction, ExponentSign, Exponent };

  // Significant digits kept exactly. Every float halfway point has far fewer
  // significant decimal digits, so the digits beyond these decide nothing but
  // whether the value lies above the truncated one (`sticky_`).
  static constexpr std::size_t kKeptDigits = 800;
  static constexpr std::size_t kShownChars = 40;
  static constexpr std::int64_t kExponentCap = 1'000'000'000'000'000;

  // The value's magnitude as an unsigned integer when it is one and fits.
  std::optional<std::uint64_t> integer_magnitude() const;

  Part part_ = Part::Integer;
  bool negative_ = false;
  bool has_fraction_ = false;
  bool has_exponent_ = false;
  bool exponent_negative_ = false;
  bool sticky_ = false;
  // digits_ holds the digits from the first non-zero one on; the value is
  // 0.digits_ × 10^(point_ + exponent).
  std::string digits_;
  std::int64_t point_ = 0;
  std::int64_t exponent_ = 0;
  std::string shown_;
  std::size_t length_ = 0;
};

}  // namespace tools
