// Debug renderings of values, as the programs echo their parsed command lines:
// `model`'s start line and the diagnostic echo of `tools`. Floats are echoed
// by dla/text/numbers.hpp's debug_float.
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

}  // namespace dla::cmdline
