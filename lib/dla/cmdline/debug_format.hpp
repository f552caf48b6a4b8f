// Debug renderings of values, as the programs echo their parsed command lines:
// `model`'s start line and the diagnostic echo of `tools`.
#pragma once

#include <string>
#include <string_view>

namespace dla::cmdline {

// The bytes in double quotes, escaped so that every byte can be told from the
// output: a backslash before '"', '\'' and '\\'; \n \t \r \0; \u{hex} for any
// other character that does not print (controls, format characters, unassigned
// code points, combining marks, separators other than the space); \xHH for each
// byte that is not part of valid UTF-8. Printable non-ASCII text stays as it is.
std::string debug_quoted(std::string_view bytes);

// A 32-bit float with the shortest digits that read back to the same value:
// "1.0", "0.5", "100.0"; exponent form below 1e-4 (zero excepted) and from
// 1e16 on: "1e-5", "2.5e16". "inf", "-inf", "NaN", "-0.0".
std::string debug_float(float value);

}  // namespace dla::cmdline
