// Conversion of clustra's numeric command-line arguments. Leading white space
// is skipped, one sign is accepted, and the text after the number is ignored
// ("7x" is 7, "3.9" is 3 for an integer). Text that does not begin with a
// number, or a value outside the type's range, is reported as a value.
#pragma once

#include <cstdint>
#include <string>

namespace clustra {

enum class ConversionError { None, NotANumber, OutOfRange };

template <class T>
struct Converted {
  T value{};
  ConversionError error = ConversionError::None;

  bool ok() const { return error == ConversionError::None; }
};

// Decimal text to a 32-bit signed integer.
Converted<std::int32_t> toInt32(const char* text);

// Decimal (or exponent) text to a double; "nan" and "inf" are numbers. A
// result that overflows, or underflows below the normal range, is out of range.
Converted<double> toDouble(const char* text);

// "Invalid <name> '<text>': not a number" or "...: out of range".
std::string conversionMessage(const char* name, const char* text, ConversionError error);

}  // namespace clustra
