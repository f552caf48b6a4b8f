// Colour bar, scale bar and its digits, drawn straight into the raster.
#include "dla/image/legend.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include "dla/image/colour.hpp"

namespace dla::image {
namespace {

// 3 x 5 glyphs, one row per 3-bit number, top row first.
constexpr unsigned char kDigits[10][5] = {
    {7, 5, 5, 5, 7}, {2, 6, 2, 2, 7}, {7, 1, 7, 4, 7}, {7, 1, 7, 1, 7}, {5, 5, 7, 1, 1},
    {7, 4, 7, 1, 7}, {7, 4, 7, 5, 7}, {7, 1, 1, 1, 1}, {7, 5, 7, 5, 7}, {7, 5, 7, 1, 7},
};
// Only the middle bit of the last row is set (2 = 010), so the dot sits on the digits' baseline.
constexpr unsigned char kPoint[5] = {0, 0, 0, 0, 2};

// Clips each pixel by itself, so box and its callers may pass rectangles that hang over any edge.
void put(raster& image, std::int64_t x, std::int64_t y, rgb c) {
  if (x < 0 || y < 0 || x >= image.width || y >= image.height) return;
  std::uint8_t* p = image.rgb.data() + (static_cast<std::size_t>(y) * image.width + x) * 3;
  p[0] = c.r, p[1] = c.g, p[2] = c.b;
}

void box(raster& image, std::int64_t x0, std::int64_t y0, std::int64_t w, std::int64_t h, rgb c) {
  for (std::int64_t y = y0; y < y0 + h; ++y)
    for (std::int64_t x = x0; x < x0 + w; ++x) put(image, x, y, c);
}

std::string digits_of(double units) {
  char text[32];
  std::snprintf(text, sizeof text, "%g", units);
  return text;
}

}  // namespace

// For an extent of 300, most is 60 and unit is 10; 10, 20 and 50 fit but 100 does not, so the bar
// is 50 units long.
double scale_bar_units(double extent) {
  const double most = extent / 5;
  // The floor of 1e-300 keeps log10 away from zero, where it would give minus infinity and a unit
  // of 0.
  double unit = std::pow(10.0, std::floor(std::log10(std::max(most, 1e-300))));
  double best = unit;
  // The candidates rise, so the last that fits is the largest. The 10 catches a log10 rounded to
  // just below a whole power, which would leave unit a decade too low.
  for (double m : {1.0, 2.0, 5.0, 10.0})
    if (m * unit <= most) best = m * unit;
  return best;
}

void draw_legend(raster& image, double extent, background back) {
  const std::int64_t long_side = std::max(image.width, image.height);
  // Every measure below scales with f: a long side of 1000 gives f = 5, a margin of 15 and digits
  // 25 pixels high.
  const std::int64_t f = std::max<std::int64_t>(1, long_side / 200);  // glyph pixel
  // The minimum of 16 also keeps bar_w - 1, the divisor of the colour index below, above zero.
  const std::int64_t margin = 3 * f, bar_w = std::max<std::int64_t>(16, long_side / 4);
  const std::int64_t bar_h = 3 * f, rule_h = f, gap = 2 * f, text_h = 5 * f;
  const rgb paper = back == background::white ? rgb{255, 255, 255} : rgb{0, 0, 0};
  const rgb ink = back == background::white ? rgb{0, 0, 0} : rgb{255, 255, 255};

  const double units = scale_bar_units(extent);
  const double pixels_per_unit = static_cast<double>(long_side) / extent;
  const std::int64_t rule_w = std::max<std::int64_t>(1, std::lround(units * pixels_per_unit));
  const std::string label = digits_of(units);

  const std::int64_t block_h = bar_h + gap + std::max(rule_h, text_h);
  // Each character takes 4 f: three glyph columns and a blank one. With f = 5, a rule of 200
  // pixels labelled "200" needs 200 + 10 + 60 = 270, more than a colour bar of 250.
  const std::int64_t block_w =
      std::max(bar_w, rule_w + gap + static_cast<std::int64_t>(label.size()) * 4 * f);
  const std::int64_t x0 = margin, y0 = static_cast<std::int64_t>(image.height) - margin - block_h;
  // The patch reaches f beyond the block on all sides and must be painted first, or it would cover
  // the bars and digits.
  box(image, x0 - f, y0 - f, block_w + 2 * f, block_h + 2 * f, paper);

  const auto table = viridis();
  // The index runs from 0 at x = 0 to exactly 255 at x = bar_w - 1, so both ends of the map show.
  for (std::int64_t x = 0; x < bar_w; ++x)
    box(image, x0 + x, y0, 1, bar_h, table[x * 255 / (bar_w - 1)]);

  // Puts the rule's lower edge level with the bottom of the digits.
  const std::int64_t rule_y = y0 + bar_h + gap + text_h - rule_h;
  box(image, x0, rule_y, rule_w, rule_h, ink);
  // End ticks make the bar's length readable against the picture.
  box(image, x0, rule_y - f, f, rule_h + f, ink);
  box(image, x0 + rule_w - f, rule_y - f, f, rule_h + f, ink);

  std::int64_t tx = x0 + rule_w + gap;
  const std::int64_t ty = y0 + bar_h + gap;
  for (char ch : label) {
    const unsigned char* glyph = ch == '.'                ? kPoint
                                 : ch >= '0' && ch <= '9' ? kDigits[ch - '0']
                                                          : nullptr;
    if (glyph) {
      // Bit 2 is the left column: a row of 5 (101) inks the left and right columns and leaves the
      // middle one as paper.
      for (int row = 0; row < 5; ++row)
        for (int col = 0; col < 3; ++col)
          if (glyph[row] >> (2 - col) & 1) box(image, tx + col * f, ty + row * f, f, f, ink);
    }
    tx += 4 * f;
  }
}

}  // namespace dla::image
