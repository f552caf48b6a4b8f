// Debug renderings of quoted byte strings and 32-bit floats for the programs'
// echoes of their parsed command lines.
#include "dla/cmdline/debug_format.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "dla/cmdline/printable_table.hpp"
#include "dla/text/utf8.hpp"

namespace dla::cmdline {

namespace {

// Needs the table sorted by first and free of overlaps: upper_bound finds the first range starting
// after cp, so only the one before it can hold cp, its last included.
bool shown_as_escape(std::uint32_t cp) {
  const auto& table = detail::kEscapedRanges;
  auto it =
      std::upper_bound(table.begin(), table.end(), cp,
                       [](std::uint32_t c, const detail::CodeRange& r) { return c < r.first; });
  if (it == table.begin()) return false;
  --it;
  return cp <= it->last;
}

// min_digits pads with zeros and never cuts: 10 in upper case with 2 digits gives 0A, 0x200b in
// lower case with 1 gives 200b.
void append_hex(std::string& out, unsigned value, bool upper, int min_digits) {
  char buf[16];
  const int n = std::snprintf(buf, sizeof buf, upper ? "%0*X" : "%0*x", min_digits, value);
  out.append(buf, static_cast<std::size_t>(n));
}

}  // namespace

std::string debug_quoted(std::string_view bytes) {
  std::string out = "\"";
  while (!bytes.empty()) {
    const text::Utf8Step step = text::decode_utf8(bytes);
    if (!step.valid) {
      // Each byte of an invalid step gets its own two-digit escape, so 0xFF becomes \xFF.
      for (std::size_t i = 0; i < step.length; ++i) {
        out += "\\x";
        append_hex(out, static_cast<unsigned char>(bytes[i]), true, 2);
      }
    } else {
      switch (step.code_point) {
        case '\0':
          out += "\\0";
          break;
        case '\t':
          out += "\\t";
          break;
        case '\r':
          out += "\\r";
          break;
        case '\n':
          out += "\\n";
          break;
        case '\\':
          out += "\\\\";
          break;
        case '"':
          out += "\\\"";
          break;
        case '\'':
          out += "\\'";
          break;
        default:
          // Quotes and backslashes were handled above, since they need a backslash although they
          // print.
          if (shown_as_escape(step.code_point)) {
            out += "\\u{";
            append_hex(out, step.code_point, false, 1);
            out += "}";
          } else {
            out.append(bytes.substr(0, step.length));
          }
      }
    }
    // The loop ends only because each step, valid or not, has a length of at least one; bytes must
    // stay whole until its text is copied.
    bytes.remove_prefix(step.length);
  }
  out += "\"";
  return out;
}

}  // namespace dla::cmdline
