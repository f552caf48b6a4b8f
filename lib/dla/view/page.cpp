// The page: HTML skeleton, the embedded scripts, the metadata and the packed
// particles.
#include "dla/view/page.hpp"

#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>

#include "dla/image/colour.hpp"
#include "dla/text/json.hpp"
#include "dla/view/assets.hpp"
#include "dla/view/base64.hpp"

namespace dla::view {
namespace {

// Builds the viewer page as one string from embedded assets, a JSON record and base64 coordinates.
// render_page first checks its input and finds the bounding box, then packs each particle relative
// to the box's centre, and only then assembles the HTML. Text from the caller is escaped for the
// place it lands in: html_text for the title element, script_json_string for the JSON record. This
// limit is 16777216, the number spelled out in the error message.
constexpr std::size_t kMaxParticles = std::size_t{1} << 24;

// to_chars without a precision gives the shortest digits that read back the same, independent of
// locale. A double needs at most 24 characters, so the buffer cannot run out and `ec` needs no
// check. Callers pass finite values only, as "inf" or "nan" would not be JSON.
std::string shortest(double value) {
  char buffer[32];
  auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value);
  (void)ec;
  return std::string(buffer, end);
}

// A JSON string that is also safe inside a <script> element: '<', '>' and
// '&' are written as \u00XX escapes, so no "</script" can appear. The JSON
// escapes themselves hold none of the three.
std::string script_json_string(std::string_view text) {
  std::string out;
  for (const char c : text::json_string(text)) {
    if (c == '<') {
      out += "\\u003c";
    } else if (c == '>') {
      out += "\\u003e";
    } else if (c == '&') {
      out += "\\u0026";
    } else {
      out += c;
    }
  }
  return out;
}

std::string html_text(std::string_view text) {
  std::string out;
  for (char c : text) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      default:
        out += c;
    }
  }
  return out;
}

// Shifting out the low byte first fixes the byte order whatever the host's own is: 1.0f,
// 0x3F800000, becomes 00 00 80 3F.
void append_le(std::vector<std::uint8_t>& bytes, float value) {
  const auto bits = std::bit_cast<std::uint32_t>(value);
  for (int shift = 0; shift < 32; shift += 8)
    bytes.push_back(static_cast<std::uint8_t>(bits >> shift));
}

}  // namespace

std::vector<position> positions_of(std::span<const space::site> sites) {
  std::vector<position> out;
  out.reserve(sites.size());
  for (const space::site& s : sites) out.push_back({double(s.x), double(s.y), double(s.z)});
  return out;
}

dla::expected<std::string> render_page(std::span<const position> particles, space::kind kind,
                                       const page_options& options) {
  const space::kind_row& row = space::row(kind);
  // A solid's particles are placed in space; the others lie in the plane
  // z = 0, whatever z they are given.
  const bool solid = row.solid;
  if (particles.empty()) return dla::unexpected(dla::error("cannot show an empty aggregate"));
  if (particles.size() > kMaxParticles)
    return dla::unexpected(dla::error("cannot show more than 16777216 particles in one page"));
  // Written as !(d > 0) so that NaN, which fails every comparison, is refused as well.
  if (!(options.diameter > 0) || !std::isfinite(options.diameter))
    return dla::unexpected(dla::error("the particle diameter must be positive and finite"));

  double low[3], high[3];
  // Starting from opposite infinities makes the first particle set both bounds.
  std::fill(low, low + 3, std::numeric_limits<double>::infinity());
  std::fill(high, high + 3, -std::numeric_limits<double>::infinity());
  for (const position& p : particles) {
    // The planar z is replaced before the finite check, so a NaN there is never looked at.
    const double c[3] = {p.x, p.y, solid ? p.z : 0.0};
    for (int k = 0; k < 3; ++k) {
      if (!std::isfinite(c[k]))
        return dla::unexpected(dla::error("a particle has a coordinate that is not finite"));
      low[k] = std::min(low[k], c[k]);
      high[k] = std::max(high[k], c[k]);
    }
  }
  double centre[3], reach = 0;
  for (int k = 0; k < 3; ++k) {
    // Adding half the extent to the low bound avoids low + high, which could overflow for large
    // coordinates of the same sign.
    centre[k] = low[k] + (high[k] - low[k]) / 2;
    reach = std::max(reach, (high[k] - low[k]) / 2);
  }
  // An extent that overflows to infinity is caught by the first test. The 1e30 bound keeps centred
  // coordinates well inside float's range of about 3.4e38, so the casts below stay finite.
  if (!std::isfinite(reach) || reach > 1e30)
    return dla::unexpected(dla::error("the particles lie too far apart to be shown"));

  std::vector<std::uint8_t> packed;
  packed.reserve(particles.size() * 12);
  for (const position& p : particles) {
    // The subtraction is done in double and only the small difference is narrowed. For x =
    // 100000000 and centre 100000001.5 this stores exactly -1.5, while a float could not hold that
    // centre.
    append_le(packed, static_cast<float>(p.x - centre[0]));
    append_le(packed, static_cast<float>(p.y - centre[1]));
    append_le(packed, static_cast<float>(solid ? p.z - centre[2] : 0.0));
  }

  std::string meta = "{\"dimension\":" + std::to_string(row.dim) +
                     ",\"count\":" + std::to_string(particles.size()) +
                     ",\"diameter\":" + shortest(options.diameter) +
                     ",\"reach\":" + shortest(reach) +
                     ",\"title\":" + script_json_string(options.title) + ",\"viridis\":[";
  bool first = true;
  for (const image::rgb& c : image::viridis()) {
    if (!first) meta += ',';
    first = false;
    meta += std::to_string(c.r) + ',' + std::to_string(c.g) + ',' + std::to_string(c.b);
  }
  meta += "]}";

  std::string page;
  // Packed data is 12 bytes per particle, a multiple of 3, so size / 3 * 4 is its exact base64
  // length. The rest is room for the markup and smaller assets; a longer page merely reallocates.
  page.reserve(assets::three_js().size() + packed.size() / 3 * 4 + 65536);
  page += "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n<title>";
  page += html_text(options.title);
  page += "</title>\n<style>\n";
  page += assets::viewer_style();
  page += "</style>\n</head>\n<body>\n";
  page +=
      "<canvas id=\"view\"></canvas>\n"
      "<div id=\"panel\">\n"
      "<div id=\"title\"></div>\n"
      "<div class=\"row\"><button id=\"play\" type=\"button\">play</button>"
      "<input id=\"replay\" type=\"range\" min=\"1\" step=\"1\" aria-label=\"particles shown\">"
      "<span id=\"shown\"></span></div>\n"
      "<div class=\"row\" id=\"bar\"><span>seed</span><canvas id=\"colours\" width=\"256\" "
      "height=\"1\"></canvas><span>last joined</span></div>\n"
      "<div id=\"hint\"></div>\n"
      "</div>\n";
  // The licence sits inside a JavaScript block comment, so its text must not contain the closing
  // star and slash.
  page += "<script>\n/*\n";
  page += assets::three_licence();
  page += "*/\n";
  page += assets::three_js();
  page += "\n</script>\n<script type=\"application/json\" id=\"dla-meta\">";
  page += meta;
  page += "</script>\n<script type=\"application/octet-stream\" id=\"dla-positions\">";
  // The base64 alphabet has no '<', so the data needs no escaping inside its element.
  append_base64(packed, page);
  page += "</script>\n<script>\n";
  // The viewer script comes last because inline scripts run as the parser reaches them: by then
  // the canvas, three.js and both data elements exist.
  page += assets::viewer_script();
  page += "</script>\n</body>\n</html>\n";
  return page;
}

}  // namespace dla::view
