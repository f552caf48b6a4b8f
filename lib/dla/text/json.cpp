// The JSON renderings of numbers and strings.
#include "dla/text/json.hpp"

#include <cmath>
#include <cstdio>

#include "dla/text/numbers.hpp"
#include "dla/text/utf8.hpp"

namespace dla::text {

// Turns doubles and raw bytes into JSON tokens, leaving the digits to render_f64 and the repair of
// bad bytes to utf8_lossy.
std::string json_number(double v) {
  if (!std::isfinite(v)) return "null";
  return std::string(render_f64(v).view());
}

std::string json_string(std::string_view raw) {
  // Repairing first lets the loop work byte by byte: the bytes of a multi-byte character are
  // copied unchanged.
  const std::string valid = utf8_lossy(raw);
  std::string out = "\"";
  for (const char c : valid) {
    switch (c) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\t':
        out += "\\t";
        break;
      default:
        // Where char is signed, byte 0xC3 is negative and would pass for a control without the
        // cast.
        if (static_cast<unsigned char>(c) < 0x20) {
          char buffer[8];
          std::snprintf(buffer, sizeof buffer, "\\u%04x", static_cast<unsigned>(c));
          out += buffer;
        } else {
          out += c;
        }
    }
  }
  return out + "\"";
}

}  // namespace dla::text
