// Readers of typed argument values. Each returns the value or the reason the
// text was refused, in the words the parser's reports show after
// "invalid value '<text>' for '<argument>': ".
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "dla/error/expected.hpp"

namespace dla::cmdline {

// The value, or the reason as the error's message.
template <class T>
using ReadResult = expected<T>;

// Decimal digits after an optional "+"; no "-", no spaces.
ReadResult<std::uint64_t> read_u64(std::string_view text);

// Decimal digits after an optional "+" or "-".
ReadResult<std::int64_t> read_i64(std::string_view text);

// A signed integer that must also lie in 0..=4294967295; out of that range it is
// refused with "<n> is not in 0..=4294967295".
ReadResult<std::uint32_t> read_u32_in_range(std::string_view text);

// Optional sign, then digits with an optional point and an optional exponent
// ("e" or "E", optional sign, digits), at least one digit before the exponent;
// or "inf", "infinity", "nan" in any case. Rounded correctly to the nearest
// float; magnitudes beyond the float range become infinity or zero.
ReadResult<float> read_f32(std::string_view text);

// The same grammar as read_f32, rounded correctly to the nearest double.
ReadResult<double> read_f64(std::string_view text);

}  // namespace dla::cmdline
