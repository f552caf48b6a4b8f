// The ensemble summary: dimension against sticking probability with 95 % intervals.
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

dla::expected<void> check(const summary_figure& fig) {
  if (fig.series.empty())
    return dla::unexpected(dla::error("cannot plot a summary without series"));
  for (const summary_series& s : fig.series) {
    auto bad = [&](const std::string& why) {
      return dla::unexpected(dla::error("cannot plot series '" + s.label + "': " + why));
    };
    const std::size_t n = s.stick.size();
    if (n == 0) return bad("no points");
    if (s.mean.size() != n || s.ci_low.size() != n || s.ci_high.size() != n)
      return bad("stick, mean and interval bounds differ in length");
    for (std::size_t i = 0; i < n; ++i) {
      for (double v : {s.stick[i], s.mean[i], s.ci_low[i], s.ci_high[i]}) {
        if (!std::isfinite(v)) return bad("values must be finite");
      }
      if (fig.log_stick && !(s.stick[i] > 0))
        return bad("a logarithmic axis needs positive sticking probabilities");
    }
  }
  return {};
}

}  // namespace

dla::expected<void> write_summary_figure(const std::filesystem::path& out,
                                         const summary_figure& fig) {
  auto f = format_of(out);
  if (!f) return dla::unexpected(std::move(f).error());
  if (auto ok = check(fig); !ok) return ok;

  auto stick = [&](double s) { return fig.log_stick ? std::log10(s) : s; };
  double x0 = std::numeric_limits<double>::infinity(), x1 = -x0, y0 = x0, y1 = -x0;
  for (const summary_series& s : fig.series) {
    for (std::size_t i = 0; i < s.stick.size(); ++i) {
      x0 = std::min(x0, stick(s.stick[i])), x1 = std::max(x1, stick(s.stick[i]));
      for (double v : {s.mean[i], s.ci_low[i], s.ci_high[i]})
        y0 = std::min(y0, v), y1 = std::max(y1, v);
    }
  }
  const double xpad = x1 > x0 ? 0.05 * (x1 - x0) : 0.1, ypad = y1 > y0 ? 0.08 * (y1 - y0) : 0.05;

  return detail::draw(*f, out, 900, 640, [&] {
    // The legend stands in a column right of the plot area, where it covers no
    // error bar; the plot area keeps the rest, with margins in character
    // heights for the tick and axis labels and the title.
    const std::size_t n = fig.series.size();
    std::vector<detail::legend_entry> legend;
    for (std::size_t k = 0; k < n; ++k) {
      const PLINT colour = pen::first_series + static_cast<PLINT>(k % pen::series_count);
      legend.push_back({detail::key::marker_on_line, colour, 1.5, fig.series[k].label});
    }
    constexpr double legend_scale = 0.8;
    const detail::page_size page = detail::text_height(0.024);
    const double h = page.char_height;
    const double legend_width = detail::legend_column_width(legend, legend_scale);
    const double right = std::max(page.width - legend_width - 2 * h, page.width / 2);
    const double top = page.height - 3.6 * h;
    plsvpa(7.2 * h, right, 4.8 * h, top);
    plwind(x0 - xpad, x1 + xpad, y0 - ypad, y1 + ypad);
    plcol0(pen::ink);
    plbox(fig.log_stick ? "bcnstl" : "bcnst", 0, 0, "bcnstv", 0, 0);
    pllab(detail::text(fig.x_label).c_str(), detail::text(fig.y_label).c_str(),
          detail::text(fig.title).c_str());

    for (std::size_t k = 0; k < n; ++k) {
      const summary_series& s = fig.series[k];
      std::vector<PLFLT> xs, ys, lo, hi;
      for (std::size_t i = 0; i < s.stick.size(); ++i) {
        xs.push_back(stick(s.stick[i]));
        ys.push_back(s.mean[i]);
        lo.push_back(s.ci_low[i]);
        hi.push_back(s.ci_high[i]);
      }
      plcol0(legend[k].colour);
      plwidth(1.5);
      plerry(static_cast<PLINT>(xs.size()), xs.data(), lo.data(), hi.data());
      if (xs.size() > 1) plline(static_cast<PLINT>(xs.size()), xs.data(), ys.data());
      plstring(static_cast<PLINT>(xs.size()), xs.data(), ys.data(), detail::marker);
      plwidth(1);
    }
    detail::legend_column(legend, right + 1.5 * h, top, legend_scale);
  });
}

}  // namespace dla::plot
