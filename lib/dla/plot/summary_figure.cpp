// The ensemble summary: dimension against one parameter with 95 % intervals,
// series dodged apart, the x axis labelled where the data sit.
#include <plplot.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <string>
#include <vector>

#include "dla/plot/legend.hpp"
#include "dla/plot/plot.hpp"
#include "dla/plot/session.hpp"

namespace dla::plot {
namespace {

using detail::pen;

dla::expected<void> check(const summary_figure& fig) {
  if (fig.series.empty())
    return dla::unexpected(dla::error("cannot plot a summary without series"));
  for (const summary_series& s : fig.series) {
    auto bad = [&](const std::string& why) {
      return dla::unexpected(dla::error("cannot plot series '" + s.label + "': " + why));
    };
    const std::size_t n = s.x.size();
    if (n == 0) return bad("no points");
    if (s.mean.size() != n || s.ci_low.size() != n || s.ci_high.size() != n)
      return bad("x, mean and interval bounds differ in length");
    for (std::size_t i = 0; i < n; ++i) {
      for (double v : {s.x[i], s.mean[i], s.ci_low[i], s.ci_high[i]}) {
        if (!std::isfinite(v)) return bad("values must be finite");
      }
      if (fig.log_x && !(s.x[i] > 0)) return bad("a logarithmic axis needs positive values");
    }
  }
  return {};
}

}  // namespace

std::string tick_label(double v) {
  // Whole numbers from 1000 on with thousands separated, as counts are
  // written; others in the shortest of %g's forms.
  if (v >= 1000 && v < 1e15 && v == std::floor(v)) {
    std::string digits = std::to_string(static_cast<long long>(v)), out;
    for (std::size_t i = 0; i < digits.size(); ++i) {
      if (i > 0 && (digits.size() - i) % 3 == 0) out += ',';
      out += digits[i];
    }
    return out;
  }
  char text[32];
  std::snprintf(text, sizeof text, "%g", v);
  return text;
}

dla::expected<void> write_summary_figure(const std::filesystem::path& out,
                                         const summary_figure& fig) {
  auto f = format_of(out);
  if (!f) return dla::unexpected(std::move(f).error());
  if (auto ok = check(fig); !ok) return ok;

  auto axis_x = [&](double v) { return fig.log_x ? std::log10(v) : v; };
  double x0 = std::numeric_limits<double>::infinity(), x1 = -x0, y0 = x0, y1 = -x0;
  std::vector<double> at;  // the distinct x values, labelled on the axis
  for (const summary_series& s : fig.series) {
    for (std::size_t i = 0; i < s.x.size(); ++i) {
      x0 = std::min(x0, axis_x(s.x[i])), x1 = std::max(x1, axis_x(s.x[i]));
      at.push_back(s.x[i]);
      for (double v : {s.mean[i], s.ci_low[i], s.ci_high[i]})
        y0 = std::min(y0, v), y1 = std::max(y1, v);
    }
  }
  std::sort(at.begin(), at.end());
  at.erase(std::unique(at.begin(), at.end()), at.end());
  // A lone x value gets a window of its own width: a tenth of a decade on a
  // log axis, a tenth of the value (or 0.1) on a linear one.
  const double lone = fig.log_x ? 0.1 : std::max(std::abs(x0) * 0.1, 0.1);
  const double xpad = x1 > x0 ? 0.08 * (x1 - x0) : lone;
  const double ypad = y1 > y0 ? 0.08 * (y1 - y0) : 0.05;
  const double wx0 = x0 - xpad, wx1 = x1 + xpad;
  const std::size_t n = fig.series.size();
  // The panels in order of first appearance; each series' place among the
  // series of its panel sets its sideways offset.
  std::vector<std::string> panels;
  std::vector<std::size_t> panel_of(n), place(n), in_panel;
  for (std::size_t k = 0; k < n; ++k) {
    auto it = std::find(panels.begin(), panels.end(), fig.series[k].panel);
    if (it == panels.end()) {
      panels.push_back(fig.series[k].panel);
      in_panel.push_back(0);
      it = panels.end() - 1;
    }
    panel_of[k] = static_cast<std::size_t>(it - panels.begin());
    place[k] = in_panel[panel_of[k]]++;
  }
  const double dodge = 0.012 * (wx1 - wx0);
  auto offset = [&](std::size_t k) {
    const double count = static_cast<double>(in_panel[panel_of[k]]);
    return (static_cast<double>(place[k]) - (count - 1) / 2) * dodge;
  };
  const int columns = static_cast<int>(panels.size());
  const bool titled = columns > 1 || !panels.front().empty();

  return detail::draw(*f, out, 900 + 460 * (columns - 1), 640, [&] {
    // The legend stands in a column right of the plot areas, where it covers
    // no error bar, one entry per label (a label repeated in several panels
    // is listed once); the plot areas share the rest, with margins in
    // character heights for the tick and axis labels and the titles.
    std::vector<detail::legend_entry> all, legend;
    for (std::size_t k = 0; k < n; ++k) {
      const PLINT colour = pen::first_series + static_cast<PLINT>(k % pen::series_count);
      if (const auto& c = fig.series[k].colour) plscol0(colour, (*c)[0], (*c)[1], (*c)[2]);
      all.push_back(
          {detail::key::marker_on_line, colour, 1.5, fig.series[k].label, fig.series[k].marker});
      const bool listed = std::any_of(legend.begin(), legend.end(),
                                      [&](const auto& e) { return e.text == fig.series[k].label; });
      if (!listed) legend.push_back(all.back());
    }
    constexpr double legend_scale = 0.8;
    const detail::page_size page = detail::text_height(0.024);
    const double h = page.char_height;
    const double legend_width = detail::legend_column_width(legend, legend_scale);
    const double right = std::max(page.width - legend_width - 3.5 * h, page.width / 2);
    const double top = page.height - (titled ? 5.6 : 3.6) * h;
    const double left = 7.2 * h, gap = 8.4 * h;
    const double width = (right - left - gap * (columns - 1)) / columns;
    if (titled) {
      plsvpa(0, page.width, 0, page.height);
      plwind(0, 1, 0, 1);
      plcol0(pen::ink);
      plmtex("t", -1.6, 0.5, 0.5, detail::text(fig.title).c_str());
    }
    for (int c = 0; c < columns; ++c) {
      const double x_left = left + c * (width + gap);
      plsvpa(x_left, x_left + width, 4.8 * h, top);
      plwind(wx0, wx1, y0 - ypad, y1 + ypad);
      plcol0(pen::ink);
      plbox(fig.log_x ? "bcstl" : "bcst", 0, 0, "bcnstv", 0, 0);
      for (double v : at) {
        plmtex("b", 1.6, (axis_x(v) - wx0) / (wx1 - wx0), 0.5, detail::text(tick_label(v)).c_str());
      }
      pllab(detail::text(fig.x_label).c_str(), detail::text(fig.y_label).c_str(),
            detail::text(titled ? panels[c] : fig.title).c_str());

      for (std::size_t k = 0; k < n; ++k) {
        if (panel_of[k] != static_cast<std::size_t>(c)) continue;
        const summary_series& s = fig.series[k];
        std::vector<PLFLT> xs, ys, lo, hi;
        for (std::size_t i = 0; i < s.x.size(); ++i) {
          xs.push_back(axis_x(s.x[i]) + offset(k));
          ys.push_back(s.mean[i]);
          lo.push_back(s.ci_low[i]);
          hi.push_back(s.ci_high[i]);
        }
        plcol0(all[k].colour);
        plwidth(1.5);
        plerry(static_cast<PLINT>(xs.size()), xs.data(), lo.data(), hi.data());
        if (xs.size() > 1) plline(static_cast<PLINT>(xs.size()), xs.data(), ys.data());
        plstring(static_cast<PLINT>(xs.size()), xs.data(), ys.data(), s.marker.c_str());
        plwidth(1);
      }
    }
    detail::legend_column(legend, right + 1.5 * h, top, legend_scale);
  });
}

}  // namespace dla::plot
