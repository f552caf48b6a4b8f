// JsonNumber: the text of one JSON number token, gathered piece by piece as a
// streaming parser hands it over, and converted exactly from its decimal text.
//
// The conversions work on the decimal digits, never through a double: a
// decimal first rounded to double and then to float is not always the float
// nearest to the decimal (1.000000059604644775390625000001 would come out as
// 1 instead of 1.00000012). Memory stays bounded however long the token is:
// past the first 800 significant digits only whether any further digit is
// non-zero matters.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace dla::io {

class JsonNumber {
 public:
  // Forgets the previous token.
  void clear();
  // Appends the next piece of a token that is valid JSON number syntax.
  void append(std::string_view piece);

  // True when the token has neither a fraction nor an exponent.
  bool is_integer() const;
  bool is_negative() const { return raw_size_ > 0 && raw_[0] == '-'; }

  // The value, when the token is an integer in the type's range.
  std::optional<std::uint64_t> to_u64() const;
  std::optional<std::int32_t> to_i32() const;
  // The float nearest to the decimal value (ties to even); beyond the float
  // range that is an infinity, below it a zero of the token's sign.
  float to_f32() const;

  // The token as written, cut after its first 40 characters, for messages.
  std::string display() const;

 private:
  // The decimal value of a token, gathered digit by digit: its sign, its
  // significant digits (the first kKeptDigits exactly; every float halfway
  // point has far fewer significant decimal digits, so the digits beyond
  // those decide nothing but whether the value lies above the truncated one,
  // `sticky`) and the place of the decimal point.
  struct Decimal {
    static constexpr std::size_t kKeptDigits = 800;
    static constexpr std::int64_t kExponentCap = 1'000'000'000'000'000;
    enum class Part : std::uint8_t { Integer, Fraction, ExponentSign, Exponent };

    Part part = Part::Integer;
    bool negative = false;
    bool has_fraction = false;
    bool has_exponent = false;
    bool exponent_negative = false;
    bool sticky = false;
    // The value is 0.digits × 10^(point + exponent); digits start at the
    // first non-zero one.
    std::size_t digit_count = 0;
    std::int64_t point = 0;
    std::int64_t exponent = 0;
    char digits[kKeptDigits];

    void scan(std::string_view piece);
    float to_f32() const;
  };

  // Tokens up to this length are kept as written and converted from their
  // text at once; longer ones are gathered into a Decimal as they arrive.
  static constexpr std::size_t kRawChars = 64;
  static constexpr std::size_t kShownChars = 40;

  std::string_view raw() const { return {raw_, raw_size_}; }

  char raw_[kRawChars];
  std::size_t raw_size_ = 0;
  std::size_t length_ = 0;
  bool long_ = false;
  Decimal decimal_;
};

}  // namespace dla::io
