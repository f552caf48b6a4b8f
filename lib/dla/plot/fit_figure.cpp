// The dimension-fit figure: per estimate, the log-log fit above the local slope.
#include <plplot.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "dla/plot/legend.hpp"
#include "dla/plot/plot.hpp"
#include "dla/plot/session.hpp"

namespace dla::plot {
namespace {

using detail::pen;

dla::unexpected<dla::error> bad_panel(const fit_panel& p, const std::string& why) {
  return dla::unexpected(dla::error("cannot plot '" + p.title + "': " + why));
}

dla::expected<void> check(const fit_panel& p) {
  if (p.x.empty()) return bad_panel(p, "no points");
  if (p.x.size() != p.y.size()) return bad_panel(p, "x and y differ in length");
  if (!p.local_slope.empty() && p.local_slope.size() != p.x.size())
    return bad_panel(p, "the local slope needs one value per point");
  for (std::size_t i = 0; i < p.x.size(); ++i) {
    if (!(p.x[i] > 0) || !(p.y[i] > 0) || !std::isfinite(p.x[i]) || !std::isfinite(p.y[i]))
      return bad_panel(p, "logarithmic axes need finite positive x and y");
  }
  if (!(p.fit_low > 0) || !(p.fit_low < p.fit_high) || !std::isfinite(p.fit_high))
    return bad_panel(p, "the fit range must be positive and low < high");
  if (!std::isfinite(p.slope) || !std::isfinite(p.intercept))
    return bad_panel(p, "the fitted line must be finite");
  return {};
}

struct range {
  double low = std::numeric_limits<double>::infinity();
  double high = -std::numeric_limits<double>::infinity();
  void add(double v) {
    if (!std::isfinite(v)) return;
    low = std::min(low, v);
    high = std::max(high, v);
  }
  // Widened by `fraction` of its span on each side; a single value by +-pad.
  range padded(double fraction, double pad) const {
    const double span = high - low;
    if (span <= 0) return {low - pad, high + pad};
    return {low - fraction * span, high + fraction * span};
  }
};

void shade(double x0, double x1, double y0, double y1) {
  PLFLT xs[4] = {x0, x1, x1, x0}, ys[4] = {y0, y0, y1, y1};
  plcol0(pen::shade);
  plfill(4, xs, ys);
}

// Where a column's two panels sit, in mm on the page.
struct column_layout {
  double column_left, column_right;  // the column's share of the page
  double left, right;                // both panels
  double fit_bottom, fit_top;        // the log-log panel
  double slope_bottom, slope_top;    // the local-slope panel
  double legend_middle;              // the legend row's centre line
};

// Margins in character heights, so titles, tick labels and axis labels fit at
// any page size: the y label sits 5 heights left of its axis, the title 2
// above, the x label 3.2 below (PLplot's pllab distances), and the legend row
// hangs between the panels beneath the log-log panel's tick labels.
column_layout layout(int column, int columns, const detail::page_size& page) {
  const double h = page.char_height;
  const double width = page.width / columns, x0 = column * width;
  const double top = 3.6 * h, bottom = 4.8 * h, between = 5.0 * h;
  const double room = std::max(page.height - top - bottom - between, 10 * h);
  column_layout l{};
  l.column_left = x0;
  l.column_right = x0 + width;
  l.left = x0 + 7.2 * h;
  l.right = x0 + width - 2.4 * h;
  l.slope_bottom = bottom;
  l.slope_top = bottom + 0.36 * room;
  l.fit_bottom = l.slope_top + between;
  l.fit_top = l.fit_bottom + 0.64 * room;
  l.legend_middle = l.fit_bottom - 2.9 * h;
  return l;
}

// The log-log panel in the current viewport.
void draw_fit(const fit_panel& p, const range& lx) {
  std::vector<PLFLT> xs, ys;
  range ly;
  for (std::size_t i = 0; i < p.x.size(); ++i) {
    xs.push_back(std::log10(p.x[i]));
    ys.push_back(std::log10(p.y[i]));
    ly.add(ys.back());
  }
  const double f0 = std::log10(p.fit_low), f1 = std::log10(p.fit_high);
  PLFLT line_x[2] = {f0, f1};
  PLFLT line_y[2] = {p.intercept + p.slope * f0, p.intercept + p.slope * f1};
  ly.add(line_y[0]);
  ly.add(line_y[1]);
  const range wy = ly.padded(0.06, 0.5);

  plwind(lx.low, lx.high, wy.low, wy.high);
  shade(std::max(f0, lx.low), std::min(f1, lx.high), wy.low, wy.high);
  plcol0(pen::ink);
  plbox("bcnstl", 0, 0, "bcnstvl", 0, 0);
  pllab("", detail::text(p.y_label).c_str(), detail::text(p.title).c_str());

  plcol0(pen::points);
  plstring(static_cast<PLINT>(xs.size()), xs.data(), ys.data(), detail::marker);
  plcol0(pen::fit);
  plwidth(2.5);
  plline(2, line_x, line_y);
  plwidth(1);
}

// A step of 1, 2 or 5 times a power of ten giving at most six labels over
// `span`: the short local-slope axis otherwise stacks its labels edge to edge.
double tick_step(double span) {
  const double rough = span / 5, power = std::pow(10.0, std::floor(std::log10(rough)));
  for (double m : {1.0, 2.0, 5.0}) {
    if (m * power >= rough) return m * power;
  }
  return 10 * power;
}

// The local-slope panel in the current viewport, on the same x window.
void draw_local_slope(const fit_panel& p, const range& lx) {
  const double level = std::isfinite(p.local_level) ? p.local_level : p.slope;
  range ls;
  ls.add(level);
  for (double s : p.local_slope) ls.add(s);
  range wy = ls.padded(0.12, 0.25);
  // Local values far from the level (a local gyration dimension where R_g
  // barely grows) would squash the plateau flat: the window stays within 1.5
  // of the level and PLplot clips what lies beyond.
  wy.low = std::max(wy.low, level - 1.5);
  wy.high = std::min(wy.high, level + 1.5);

  const double f0 = std::log10(p.fit_low), f1 = std::log10(p.fit_high);
  plwind(lx.low, lx.high, wy.low, wy.high);
  shade(std::max(f0, lx.low), std::min(f1, lx.high), wy.low, wy.high);
  plcol0(pen::ink);
  plbox("bcnstl", 0, 0, "bcnstv", tick_step(wy.high - wy.low), 0);
  pllab(detail::text(p.x_label).c_str(), detail::text(p.local_label).c_str(), "");

  PLFLT level_x[2] = {lx.low, lx.high}, level_y[2] = {level, level};
  plcol0(pen::fit);
  pllsty(2);
  plline(2, level_x, level_y);
  pllsty(1);

  // Connected runs of defined values; a NaN breaks the line.
  plcol0(pen::points);
  std::vector<PLFLT> xs, ys;
  auto flush = [&] {
    if (xs.size() > 1) plline(static_cast<PLINT>(xs.size()), xs.data(), ys.data());
    if (!xs.empty()) plstring(static_cast<PLINT>(xs.size()), xs.data(), ys.data(), detail::marker);
    xs.clear();
    ys.clear();
  };
  for (std::size_t i = 0; i < p.local_slope.size(); ++i) {
    if (!std::isfinite(p.local_slope[i])) {
      flush();
      continue;
    }
    xs.push_back(std::log10(p.x[i]));
    ys.push_back(p.local_slope[i]);
  }
  flush();

  if (!p.warning.empty()) {
    plcol0(pen::fit);
    plmtex("t", -1.6, 0.5, 0.5, detail::text(p.warning).c_str());
    plcol0(pen::ink);
  }
}

}  // namespace

dla::expected<void> write_fit_figure(const std::filesystem::path& out,
                                     std::span<const fit_panel> panels) {
  auto f = format_of(out);
  if (!f) return dla::unexpected(std::move(f).error());
  if (panels.empty()) return dla::unexpected(dla::error("cannot plot a figure without panels"));
  for (const fit_panel& p : panels) {
    if (auto ok = check(p); !ok) return ok;
  }

  const int columns = static_cast<int>(panels.size());
  return detail::draw(*f, out, 640 * columns, 720, [&] {
    const detail::page_size page = detail::text_height(0.022);
    for (int c = 0; c < columns; ++c) {
      const fit_panel& p = panels[c];
      range lx;
      for (double x : p.x) lx.add(std::log10(x));
      lx.add(std::log10(p.fit_low));
      lx.add(std::log10(p.fit_high));
      const range wx = lx.padded(0.04, 0.5);
      const column_layout l = layout(c, columns, page);
      plsvpa(l.left, l.right, l.fit_bottom, l.fit_top);
      draw_fit(p, wx);
      // The measurements, the fit with its slope, the fitted range: one row
      // between the panels, where it covers no data whatever their shape.
      const detail::legend_entry legend[] = {
          {detail::key::marker, pen::points, 1, "data"},
          {detail::key::line, pen::fit, 2.5, p.legend},
          {detail::key::box, pen::shade, 1, "fit range"},
      };
      detail::legend_row(legend, (l.left + l.right) / 2, l.column_left + page.char_height,
                         l.column_right - page.char_height, l.legend_middle, 0.75);
      plsvpa(l.left, l.right, l.slope_bottom, l.slope_top);
      draw_local_slope(p, wx);
    }
  });
}

}  // namespace dla::plot
