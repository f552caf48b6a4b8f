// The one text form of numbers in a sweep's folder names, plan and summary:
// every byte of plan.tsv and summary.csv depends on it, so it is fixed here and
// not left to a locale or to printf.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace dla::sweep {

// The shortest decimal digits that read back as the same double, laid out in
// fixed notation for 0 and for magnitudes from 1e-6 up to below 1e16, and in
// std::to_chars's exponent form otherwise: 0.5 -> "0.5", 1.0 -> "1",
// 0.0001 -> "0.0001", 1e-06 -> "0.000001", 1.0/3 -> "0.3333333333333333",
// 100000.0 -> "100000", 1e-07 -> "1e-07", 2.5e16 -> "2.5e+16"; "nan", "inf".
// Only the characters 0-9 . e + - occur, so the text is safe in file names.
std::string render_double(double value);
// Decimal digits, as the CSV files render counts (dla::text::render_u64).
std::string render_u64(std::uint64_t value);

// Exactly a decimal u64 (digits only, no sign, no spaces); nullopt otherwise or
// on overflow.
std::optional<std::uint64_t> parse_u64(std::string_view text);
// A finite unsigned decimal number as std::from_chars reads it in general
// form ("0.5", "5e-1", "1"); nullopt for anything else, including "inf",
// "nan", a leading sign or space, and trailing characters.
std::optional<double> parse_double(std::string_view text);

}  // namespace dla::sweep
