// The multifractal spectrum: τ(q) beside f(α), with the probes' errors.
#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include <plplot.h>

#include "dla/plot/plot.hpp"
#include "dla/plot/session.hpp"

namespace dla::plot {
namespace {

using detail::pen;

// Lengths are compared first because the loop below and `panel` index every column by the
// positions of `q`. The two error columns that `panel` draws and `f_error` are checked for length
// only: a NaN there means the value has no bar.
dla::expected<void> check(const spectrum_figure& fig) {
  const std::size_t n = fig.q.size();
  if (n == 0) return dla::unexpected(dla::error("cannot plot a spectrum without points"));
  for (const auto* v :
       {&fig.tau, &fig.tau_error, &fig.alpha, &fig.alpha_error, &fig.f, &fig.f_error}) {
    if (v->size() != n) {
      return dla::unexpected(dla::error("cannot plot a spectrum whose columns differ in length"));
    }
  }
  for (std::size_t i = 0; i < n; ++i) {
    for (double v : {fig.q[i], fig.tau[i], fig.alpha[i], fig.f[i]}) {
      if (!std::isfinite(v)) {
        return dla::unexpected(
            dla::error("cannot plot a spectrum with values that are not finite"));
      }
    }
  }
  return {};
}

// Starts inverted (low +inf, high -inf), so the first finite value sets both ends. The later
// initialisers read `x0`, which must therefore stay declared first.
struct window {
  double x0 = std::numeric_limits<double>::infinity(), x1 = -x0, y0 = x0, y1 = -x0;
  void add(double x, double y) {
    if (std::isfinite(x)) x0 = std::min(x0, x), x1 = std::max(x1, x);
    if (std::isfinite(y)) y0 = std::min(y0, y), y1 = std::max(y1, y);
  }
};

// One panel in the current viewport: y against x with bars of ±ex and ±ey.
void panel(const std::vector<double>& x, const std::vector<double>& ex,
           const std::vector<double>& y, const std::vector<double>& ey, const char* x_label,
           const char* y_label, const char* title) {
  window w;
  for (std::size_t i = 0; i < x.size(); ++i) {
    // A missing error counts as zero here; a NaN would make both sums NaN, and `add` would then
    // leave the point itself out of the window.
    const double dx = std::isfinite(ex[i]) ? ex[i] : 0, dy = std::isfinite(ey[i]) ? ey[i] : 0;
    w.add(x[i] - dx, y[i] - dy);
    w.add(x[i] + dx, y[i] + dy);
  }
  // A zero span would give `plwind` an empty window, hence the fixed 0.5. Otherwise q from -5 to 5
  // pads by 0.06 * 10 = 0.6, giving -5.6 to 5.6.
  const double xpad = w.x1 > w.x0 ? 0.06 * (w.x1 - w.x0) : 0.5;
  const double ypad = w.y1 > w.y0 ? 0.08 * (w.y1 - w.y0) : 0.5;
  plwind(w.x0 - xpad, w.x1 + xpad, w.y0 - ypad, w.y1 + ypad);
  plcol0(pen::ink);
  plbox("bcnst", 0, 0, "bcnstv", 0, 0);
  pllab(x_label, y_label, title);
  std::vector<PLFLT> xs(x.begin(), x.end()), ys(y.begin(), y.end());
  std::vector<PLFLT> bar_x, bar_lo, bar_hi, bar_y, bar_left, bar_right;
  for (std::size_t i = 0; i < x.size(); ++i) {
    if (std::isfinite(ey[i]) && ey[i] > 0) {
      bar_x.push_back(x[i]), bar_lo.push_back(y[i] - ey[i]), bar_hi.push_back(y[i] + ey[i]);
    }
    if (std::isfinite(ex[i]) && ex[i] > 0) {
      bar_y.push_back(y[i]), bar_left.push_back(x[i] - ex[i]), bar_right.push_back(x[i] + ex[i]);
    }
  }
  plcol0(pen::fit);
  // Points are joined in index order and nothing sorts them, so the caller's order shapes the
  // curve.
  if (xs.size() > 1) plline(static_cast<PLINT>(xs.size()), xs.data(), ys.data());
  plcol0(pen::points);
  if (!bar_x.empty()) {
    plerry(static_cast<PLINT>(bar_x.size()), bar_x.data(), bar_lo.data(), bar_hi.data());
  }
  if (!bar_y.empty()) {
    plerrx(static_cast<PLINT>(bar_y.size()), bar_left.data(), bar_right.data(), bar_y.data());
  }
  // Drawn last so that the markers lie over the line and the bars.
  plstring(static_cast<PLINT>(xs.size()), xs.data(), ys.data(), detail::marker);
}

}  // namespace

dla::expected<void> write_spectrum_figure(const std::filesystem::path& out,
                                          const spectrum_figure& fig) {
  auto f = format_of(out);
  if (!f) return dla::unexpected(std::move(f).error());
  if (auto ok = check(fig); !ok) return ok;
  // The orders q have no error: NaN throughout gives `panel` a column of matching length that
  // draws no horizontal bars.
  const std::vector<double> none(fig.q.size(), std::numeric_limits<double>::quiet_NaN());
  return detail::draw(*f, out, 1200, 560, [&] {
    const detail::page_size page = detail::text_height(0.026);
    const double h = page.char_height, half = page.width / 2;
    const double bottom = 4.8 * h, top = page.height - 3.6 * h;
    // Margins scale with the character height: with h = 3 mm on a page 200 mm wide, this panel
    // spans 21.6 to 92.8 mm and the right one 121.6 to 192.8.
    plsvpa(7.2 * h, half - 2.4 * h, bottom, top);
    panel(fig.q, none, fig.tau, fig.tau_error, "order q", "mass exponent τ(q)",
          detail::text(fig.title).c_str());
    plsvpa(half + 7.2 * h, page.width - 2.4 * h, bottom, top);
    panel(fig.alpha, fig.alpha_error, fig.f, fig.f_error, "singularity strength α", "spectrum f(α)",
          "");
  });
}

}  // namespace dla::plot
