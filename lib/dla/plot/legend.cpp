// Legends as rows or columns of key and text, laid out in mm on the subpage.
#include "dla/plot/legend.hpp"

#include <plplot.h>

#include <algorithm>

#include "dla/plot/session.hpp"

namespace dla::plot::detail {
namespace {

// DejaVu Sans averages about 0.66 character heights a glyph as cairo sets the
// labels, and more as SVG viewers set PLplot's svg text; the estimate leans
// wide so neighbours never touch.
constexpr double kGlyphWidth = 0.75;
// A key is this many character heights wide, with half a height before its text.
constexpr double kKeyWidth = 2.0, kKeyGap = 0.5;

struct char_size {
  double base, height;  // plschr's default and the current height, mm
};

char_size current() {
  PLFLT def = 0, ht = 0;
  plgchr(&def, &ht);
  return {def, ht};
}

double entry_width(const legend_entry& e, double scale) {
  return (kKeyWidth + kKeyGap) * current().height * scale + text_width(e.text, scale);
}

// Draws one entry with its key's left edge at x and its middle at y, both mm,
// in a window where world units are mm on the subpage.
void draw_entry(const legend_entry& e, double x, double y, double scale) {
  const char_size size = current();
  const double h = size.height * scale, w = kKeyWidth * h;
  plcol0(e.colour);
  if (e.what == key::line || e.what == key::marker_on_line) {
    PLFLT xs[2] = {x, x + w}, ys[2] = {y, y};
    plwidth(e.line_width);
    plline(2, xs, ys);
    plwidth(1);
  }
  if (e.what == key::box) {
    PLFLT xs[4] = {x, x + w, x + w, x},
          ys[4] = {y - 0.4 * h, y - 0.4 * h, y + 0.4 * h, y + 0.4 * h};
    plfill(4, xs, ys);
  }
  if (e.what == key::marker || e.what == key::marker_on_line) {
    PLFLT mx = x + w / 2, my = y;
    plschr(0, size.height / size.base * scale * 0.9);
    plstring(1, &mx, &my, e.marker.empty() ? marker : e.marker.c_str());
    plschr(0, size.height / size.base);
  }
  plcol0(pen::ink);
  plschr(0, size.height / size.base * scale);
  plptex(x + w + kKeyGap * h, y, 1, 0, 0, text(e.text).c_str());
  plschr(0, size.height / size.base);
}

// A viewport over the whole subpage whose world units are its mm.
void subpage_in_mm() {
  const page_size p = page();
  plsvpa(0, p.width, 0, p.height);
  plwind(0, p.width, 0, p.height);
}

}  // namespace

double text_width(const std::string& s, double scale) {
  return static_cast<double>(glyphs(s)) * kGlyphWidth * current().height * scale;
}

double legend_column_width(std::span<const legend_entry> entries, double scale) {
  double widest = 0;
  for (const legend_entry& e : entries) widest = std::max(widest, entry_width(e, scale));
  return widest;
}

void legend_row(std::span<const legend_entry> entries, double centre, double low, double high,
                double middle, double scale) {
  const double gap = 1.5 * current().height * scale;
  double total = 0;
  for (const legend_entry& e : entries) total += entry_width(e, scale) + gap;
  total -= gap;
  double x = std::max(low, std::min(centre - total / 2, high - total));
  subpage_in_mm();
  for (const legend_entry& e : entries) {
    draw_entry(e, x, middle, scale);
    x += entry_width(e, scale) + gap;
  }
}

void legend_column(std::span<const legend_entry> entries, double left, double top, double scale) {
  const double line = 1.7 * current().height * scale;
  double y = top - line / 2;
  subpage_in_mm();
  for (const legend_entry& e : entries) {
    draw_entry(e, left, y, scale);
    y -= line;
  }
}

}  // namespace dla::plot::detail
