/*
 * Turns the C library's number parsing into returned values, clearing errno before each call
 * because strtoll and strtod set it on failure but never reset it, and words the message for a
 * refused argument.
 */
#include "clustra/arguments.hpp"

#include <cerrno>
#include <cstdlib>
#include <limits>

namespace clustra {

Converted<std::int32_t> toInt32(const char* text) {
  char* end = nullptr;
  errno = 0;
  const long long v = std::strtoll(text, &end, 10);
  if (end == text) return {0, ConversionError::NotANumber};
  // ERANGE covers text too large for long long; the limits catch values such as 2147483648 that
  // fit there but not in 32 bits.
  if (errno == ERANGE || v < std::numeric_limits<std::int32_t>::min() ||
      v > std::numeric_limits<std::int32_t>::max())
    return {0, ConversionError::OutOfRange};
  return {static_cast<std::int32_t>(v), ConversionError::None};
}

Converted<double> toDouble(const char* text) {
  char* end = nullptr;
  errno = 0;
  const double v = std::strtod(text, &end);
  if (end == text) return {0.0, ConversionError::NotANumber};
  if (errno == ERANGE) return {0.0, ConversionError::OutOfRange};
  return {v, ConversionError::None};
}

std::string conversionMessage(const char* name, const char* text, ConversionError error) {
  std::string message = std::string("Invalid ") + name + " '" + text + "': ";
  message += error == ConversionError::OutOfRange ? "out of range" : "not a number";
  return message;
}

}  // namespace clustra
