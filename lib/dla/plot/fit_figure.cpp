// The dimension-fit figure: per estimate, the log-log fit above the local slope.
#include <plplot.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "dla/file/file.hpp"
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

  // Legend: the measurements, the fit with its slope, the fitted range.
  const std::string data_text = "data";
  const std::string fit_text = detail::text(p.legend);
  const std::string range_text = "fit range";
  const char* texts[3] = {data_text.c_str(), fit_text.c_str(), range_text.c_str()};
  PLINT opts[3] = {PL_LEGEND_SYMBOL, PL_LEGEND_LINE, PL_LEGEND_COLOR_BOX};
  PLINT text_colors[3] = {pen::ink, pen::ink, pen::ink};
  PLINT box_colors[3] = {0, 0, pen::shade};
  PLINT box_patterns[3] = {0, 0, 0};
  PLFLT box_scales[3] = {0, 0, 0.8};
  PLFLT box_widths[3] = {0, 0, 0};
  PLINT line_colors[3] = {0, pen::fit, 0};
  PLINT line_styles[3] = {1, 1, 1};
  PLFLT line_widths[3] = {1, 2.5, 1};
  PLINT symbol_colors[3] = {pen::points, 0, 0};
  PLFLT symbol_scales[3] = {0.8, 1, 1};
  PLINT symbol_numbers[3] = {1, 0, 0};
  const char* symbols[3] = {detail::marker, "", ""};
  // In the corner the data leave empty: a falling line leaves the lower left.
  const PLINT corner = (p.slope < 0 ? PL_POSITION_BOTTOM : PL_POSITION_TOP) | PL_POSITION_LEFT;
  PLFLT width = 0, height = 0;
  pllegend(&width, &height, PL_LEGEND_BACKGROUND | PL_LEGEND_BOUNDING_BOX,
           corner | PL_POSITION_INSIDE, 0.02, 0.02, 0.1, pen::background, pen::ink, 1, 0, 0, 3,
           opts, 1.0, 0.9, 2.0, 0.0, text_colors, texts, box_colors, box_patterns, box_scales,
           box_widths, line_colors, line_styles, line_widths, symbol_colors, symbol_scales,
           symbol_numbers, symbols);
}

// The local-slope panel in the current viewport, on the same x window.
void draw_local_slope(const fit_panel& p, const range& lx) {
  range ls;
  ls.add(p.slope);
  for (double s : p.local_slope) ls.add(s);
  const range wy = ls.padded(0.12, 0.25);

  const double f0 = std::log10(p.fit_low), f1 = std::log10(p.fit_high);
  plwind(lx.low, lx.high, wy.low, wy.high);
  shade(std::max(f0, lx.low), std::min(f1, lx.high), wy.low, wy.high);
  plcol0(pen::ink);
  plbox("bcnstl", 0, 0, "bcnstv", 0, 0);
  pllab(detail::text(p.x_label).c_str(), "local slope", "");

  PLFLT level_x[2] = {lx.low, lx.high}, level_y[2] = {p.slope, p.slope};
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

  auto pending = dla::file::open(out);
  if (!pending) return dla::unexpected(std::move(pending).error());
  const int columns = static_cast<int>(panels.size());
  if (auto ok = detail::begin(*f, pending->temporary.string(), 640 * columns, 720); !ok) return ok;
  plschr(0, 0.85);
  for (int c = 0; c < columns; ++c) {
    const fit_panel& p = panels[c];
    range lx;
    for (double x : p.x) lx.add(std::log10(x));
    lx.add(std::log10(p.fit_low));
    lx.add(std::log10(p.fit_high));
    const range wx = lx.padded(0.04, 0.5);
    const double left = (c + 0.16) / columns, right = (c + 0.97) / columns;
    plvpor(left, right, 0.44, 0.93);
    draw_fit(p, wx);
    plvpor(left, right, 0.11, 0.35);
    draw_local_slope(p, wx);
  }
  if (auto ok = detail::end(); !ok) return ok;
  return dla::file::commit(*pending);
}

}  // namespace dla::plot
