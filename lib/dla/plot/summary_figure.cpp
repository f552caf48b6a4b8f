// The ensemble summary: dimension against sticking probability with 95 % intervals.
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

  auto pending = dla::file::open(out);
  if (!pending) return dla::unexpected(std::move(pending).error());
  if (auto ok = detail::begin(*f, pending->temporary.string(), 900, 640); !ok) return ok;
  plschr(0, 0.9);
  plvpor(0.11, 0.97, 0.11, 0.92);
  plwind(x0 - xpad, x1 + xpad, y0 - ypad, y1 + ypad);
  plcol0(pen::ink);
  plbox(fig.log_stick ? "bcnstl" : "bcnst", 0, 0, "bcnstv", 0, 0);
  pllab(detail::text(fig.x_label).c_str(), detail::text(fig.y_label).c_str(),
        detail::text(fig.title).c_str());

  const std::size_t n = fig.series.size();
  std::vector<std::string> labels;
  std::vector<PLINT> opts, text_colors, colors, styles, numbers, zeros(n, 0);
  std::vector<PLFLT> widths, scales, fzeros(n, 0);
  std::vector<const char*> texts, symbols;
  for (std::size_t k = 0; k < n; ++k) {
    const summary_series& s = fig.series[k];
    const PLINT colour = pen::first_series + static_cast<PLINT>(k % pen::series_count);
    std::vector<PLFLT> xs, ys, lo, hi;
    for (std::size_t i = 0; i < s.stick.size(); ++i) {
      xs.push_back(stick(s.stick[i]));
      ys.push_back(s.mean[i]);
      lo.push_back(s.ci_low[i]);
      hi.push_back(s.ci_high[i]);
    }
    plcol0(colour);
    plwidth(1.5);
    plerry(static_cast<PLINT>(xs.size()), xs.data(), lo.data(), hi.data());
    if (xs.size() > 1) plline(static_cast<PLINT>(xs.size()), xs.data(), ys.data());
    plstring(static_cast<PLINT>(xs.size()), xs.data(), ys.data(), detail::marker);
    plwidth(1);
    labels.push_back(detail::text(s.label));
    opts.push_back(PL_LEGEND_LINE | PL_LEGEND_SYMBOL);
    text_colors.push_back(pen::ink);
    colors.push_back(colour);
    styles.push_back(1);
    widths.push_back(1.5);
    scales.push_back(1);
    numbers.push_back(1);
    symbols.push_back(detail::marker);
  }
  for (const std::string& l : labels) texts.push_back(l.c_str());
  PLFLT lw = 0, lh = 0;
  pllegend(&lw, &lh, PL_LEGEND_BACKGROUND | PL_LEGEND_BOUNDING_BOX,
           PL_POSITION_TOP | PL_POSITION_RIGHT | PL_POSITION_INSIDE, 0.02, 0.02, 0.08,
           pen::background, pen::ink, 1, 0, 0, static_cast<PLINT>(n), opts.data(), 1.0, 0.9, 2.0,
           0.0, text_colors.data(), texts.data(), zeros.data(), zeros.data(), fzeros.data(),
           fzeros.data(), colors.data(), styles.data(), widths.data(), colors.data(), scales.data(),
           numbers.data(), symbols.data());
  if (auto ok = detail::end(); !ok) return ok;
  return dla::file::commit(*pending);
}

}  // namespace dla::plot
