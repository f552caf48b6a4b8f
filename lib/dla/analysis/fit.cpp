// Least-squares lines in log-log coordinates through GSL, local slopes, the
// automatic choice of the fitting window and the spread over the windows it
// would accept, the conversion of a slope into a dimension with its standard
// error and 95 % interval, and the warnings of a fit.
#include "dla/analysis/fit.hpp"

#include <gsl/gsl_cdf.h>
#include <gsl/gsl_fit.h>
#include <gsl/gsl_statistics_double.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <string>

namespace dla::analysis::detail {

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// The condition for taking log10 of a measure; it also turns away NaN and infinity.
bool usable(double measure) {
  return std::isfinite(measure) && measure > 0;
}

std::string show(double v) {
  return show_number(v);
}

// Whether every local slope of [a, b] whose neighbourhood lies inside the
// admissible [lo, hi] is within kFlatTolerance of `slope`; only those speak
// for the window, the others reach into the excluded scales.
bool flat_around(const std::vector<double>& local, std::size_t a, std::size_t b, std::size_t lo,
                 std::size_t hi, double slope, std::size_t h) {
  // With lo = 0, hi = 20 and h = 5, a window from 0 to 10 is judged by the local slopes at 5 to 10
  // only. NaN slopes are passed over, and a window without a single slope to judge counts as flat.
  // For a fitted slope of 0.5 the accepted local slopes run from 0.45 to 0.55.
  for (std::size_t i = std::max(a, lo + h); i <= b && i + h <= hi; ++i) {
    if (std::isfinite(local[i]) && std::abs(local[i] - slope) > kFlatTolerance * std::abs(slope)) {
      return false;
    }
  }
  return true;
}

double dimension_of(double slope, slope_to_dimension convert) {
  switch (convert) {
    case slope_to_dimension::same:
      return slope;
    case slope_to_dimension::negated:
      return -slope;
    case slope_to_dimension::inverse:
      return slope > 0 ? 1 / slope : kNaN;
  }
  return kNaN;
}

}  // namespace

std::string show_number(double v) {
  char buf[32];
  // 30000 prints as 30000 and 3.16228 as 3.162. NaN and infinity take the other branch, since
  // rounding says nothing about them.
  if (std::isfinite(v) && v == std::round(v) && std::abs(v) < 1e9) {
    std::snprintf(buf, sizeof buf, "%.0f", v);
  } else {
    std::snprintf(buf, sizeof buf, "%.4g", v);
  }
  return buf;
}

line_fit fit_line(const std::vector<double>& scale, const std::vector<double>& measure,
                  std::size_t first, std::size_t last) {
  // Both ends are included. The count is unsigned and n - 2 is used below as degrees of freedom,
  // so callers must pass at least three points.
  const std::size_t n = last - first + 1;
  std::vector<double> x(n), y(n);
  for (std::size_t i = 0; i < n; ++i) {
    x[i] = std::log10(scale[first + i]);
    y[i] = std::log10(measure[first + i]);
  }
  double c0 = 0, c1 = 0, cov00 = 0, cov01 = 0, cov11 = 0, sumsq = 0;
  gsl_fit_linear(x.data(), 1, y.data(), 1, n, &c0, &c1, &cov00, &cov01, &cov11, &sumsq);
  double mean = 0;
  for (double v : y) mean += v;
  mean /= static_cast<double>(n);
  double total = 0;
  for (double v : y) total += (v - mean) * (v - mean);
  line_fit f;
  f.slope = c1;
  f.intercept = c0;
  f.stderr_slope = std::sqrt(cov11);
  // When all the measures are equal the total variation is zero and the ratio undefined; a level
  // line then fits exactly and gets R² = 1.
  f.r2 = total > 0 ? 1 - sumsq / total : 1;
  // The 0.975 quantile leaves 2.5 % in each tail. Few points cost a lot: three points, one degree
  // of freedom, give about 12.7, while six points give about 2.78.
  f.t95 = gsl_cdf_tdist_Pinv(0.975, static_cast<double>(n - 2));
  f.points = n;
  return f;
}

std::vector<double> local_slopes(const std::vector<double>& scale,
                                 const std::vector<double>& measure, std::size_t h) {
  const std::size_t n = scale.size();
  std::vector<double> out(n, kNaN);
  // The first and last h entries stay NaN because their neighbourhood would leave the series: with
  // n = 10 and h = 2 only the indices 2 to 7 get a slope. Writing i + h < n avoids an unsigned
  // underflow in series shorter than h.
  for (std::size_t i = h; i + h < n; ++i) {
    bool ok = true;
    for (std::size_t j = i - h; j <= i + h; ++j) ok = ok && usable(measure[j]);
    if (ok) out[i] = fit_line(scale, measure, i - h, i + h).slope;
  }
  return out;
}

window choose_window(const std::vector<double>& scale, const std::vector<double>& measure,
                     const std::vector<double>& local, std::size_t lo, std::size_t hi,
                     window_rule rule) {
  // With fewer admissible scales than kMinWindowPoints the minimum drops to their number, so the
  // single candidate is all of [lo, hi].
  const std::size_t min_points = std::min(kMinWindowPoints, hi - lo + 1);
  const auto widest = [&](bool ending_at_hi) {
    std::optional<window> best;
    double best_width = 0, best_scatter = 0;
    for (std::size_t a = lo; a <= hi; ++a) {
      // When the window must end at hi, b starts at hi or, if the minimum length already reaches
      // beyond it, past hi, so the loop runs once or not at all.
      for (std::size_t b = ending_at_hi ? std::max(hi, a + min_points - 1) : a + min_points - 1;
           b <= hi; ++b) {
        const line_fit f = fit_line(scale, measure, a, b);
        if (!flat_around(local, a, b, lo, hi, f.slope, rule.half_width)) continue;
        const double width = std::log10(scale[b]) - std::log10(scale[a]);
        const double scatter = f.stderr_slope;
        // Widths are compared with a tolerance because equal numbers of grid steps can differ in
        // the last digits of their logarithms. An equally wide window replaces the best only with
        // a strictly smaller slope error, so in a full tie the earlier start, at smaller scales,
        // stays.
        const bool wider = !best || width > best_width + 1e-12;
        const bool same_width = best && std::abs(width - best_width) <= 1e-12;
        if (wider || (same_width && scatter < best_scatter)) {
          best = window{a, b, true};
          best_width = width;
          best_scatter = scatter;
        }
      }
    }
    return best;
  };
  // A flat window ending at hi wins here even if a wider flat one exists elsewhere; the
  // unrestricted search runs only when there is none.
  if (rule.to_the_end) {
    if (const auto w = widest(true)) return *w;
  }
  // flat = false tells fit_series to add the no-flat-window warning.
  return widest(false).value_or(window{lo, hi, false});
}

double window_spread(const std::vector<double>& scale, const std::vector<double>& measure,
                     const std::vector<double>& local, std::size_t lo, std::size_t hi,
                     slope_to_dimension convert, std::size_t half_width) {
  // The dimensions of the flat windows of at least `decades` decades and
  // `points` points.
  const auto flat_dimensions = [&](double decades, std::size_t points) {
    std::vector<double> dims;
    for (std::size_t a = lo; a <= hi; ++a) {
      for (std::size_t b = a + points - 1; b <= hi; ++b) {
        // At ten grid points per decade a full decade takes eleven points. The 1e-9 keeps a window
        // whose logarithms differ by just under 1 through rounding.
        if (std::log10(scale[b]) - std::log10(scale[a]) < decades - 1e-9) continue;
        const line_fit f = fit_line(scale, measure, a, b);
        if (!flat_around(local, a, b, lo, hi, f.slope, half_width)) continue;
        // The spread is taken over dimensions, not slopes, so that it can be combined directly
        // with the interval of D; windows whose slope gives no dimension are left out.
        const double d = dimension_of(f.slope, convert);
        if (std::isfinite(d)) dims.push_back(d);
      }
    }
    return dims;
  };
  std::vector<double> dims = flat_dimensions(kTrustedDecades, kMinFitPoints);
  // Admissible scales too short for two windows of a decade (a sandbox on a
  // 30,000-particle cubic run spans 2 to 19) would leave the fit without a
  // window uncertainty however much its local slopes wander: there the
  // spread is taken over the windows as short as the automatic choice fits.
  if (dims.size() < 2) dims = flat_dimensions(0, kMinWindowPoints);
  // The sample standard deviation divides by one less than the count, so it needs two values.
  if (dims.size() < 2) return 0;
  return gsl_stats_sd(dims.data(), 1, dims.size());
}

dla::expected<estimate> fit_series(method which, std::vector<double> scale,
                                   std::vector<double> measure, scale_range admissible,
                                   std::optional<scale_range> explicit_range,
                                   slope_to_dimension convert, window_rule rule) {
  const std::string name(method_name(which));
  const scale_range want = explicit_range.value_or(admissible);
  if (explicit_range) {
    // The finiteness checks come first so that NaN or an infinite end is refused with the same
    // message as a reversed range.
    if (!(std::isfinite(want.low) && std::isfinite(want.high) && want.low > 0 &&
          want.low <= want.high)) {
      return dla::unexpected(dla::error(name + ": the range " + show(want.low) + ":" +
                                        show(want.high) +
                                        " is not two positive scales in increasing order"));
    }
  }
  // Scales inside the range (with room for the rounding of grid values).
  const double low = want.low * (1 - 1e-12), high = want.high * (1 + 1e-12);
  // lo starts past the end and hi at 0 so that the first usable scale sets both. If none is found
  // they are meaningless, which is why count is tested before either is used.
  std::size_t lo = scale.size(), hi = 0, count = 0;
  for (std::size_t i = 0; i < scale.size(); ++i) {
    if (scale[i] >= low && scale[i] <= high && usable(measure[i])) {
      lo = std::min(lo, i);
      hi = i;
      ++count;
    }
  }
  if (count < kMinFitPoints) {
    return dla::unexpected(dla::error(name + ": too few points to fit (" + std::to_string(count) +
                                      " scales between " + show(want.low) + " and " +
                                      show(want.high) + ", at least " +
                                      std::to_string(kMinFitPoints) + " needed)"));
  }
  // Usable scales must be consecutive, because fit_line takes the logarithm of everything between
  // lo and hi. Usable indices 3, 4 and 6 give count 3 against a span of 4 and are refused, whereas
  // zeros at either end merely shorten the range.
  if (count != hi - lo + 1) {
    return dla::unexpected(dla::error(name + ": the measure vanishes inside the range " +
                                      show(want.low) + ":" + show(want.high)));
  }

  estimate e;
  e.which = which;
  // Slopes are computed over the whole series, so those near the edges may draw on scales outside
  // the range; flat_around leaves these out by its lo and hi.
  e.local_slope = local_slopes(scale, measure, rule.half_width);
  // An explicit range is fitted whole, flat or not. Its window keeps the default flat = true, so
  // it never raises the no-flat-window warning.
  const window w =
      explicit_range ? window{lo, hi} : choose_window(scale, measure, e.local_slope, lo, hi, rule);
  const line_fit f = fit_line(scale, measure, w.first, w.last);
  // The spread covers every flat window in [lo, hi], not just the chosen one, and so shows how far
  // D depends on that choice.
  e.window_uncertainty =
      window_spread(scale, measure, e.local_slope, lo, hi, convert, rule.half_width);
  if (!w.flat) {
    e.warnings.push_back(
        {"no-flat-window", "no range of at least " + std::to_string(kMinWindowPoints) +
                               " scales has local slopes within " + show(100 * kFlatTolerance) +
                               " % of its fitted slope; all admissible scales were fitted"});
  }

  const double half = f.t95 * f.stderr_slope;
  switch (convert) {
    case slope_to_dimension::same:
    case slope_to_dimension::negated: {
      // Negating the slope mirrors its interval, whose half-width is unchanged.
      const double sign = convert == slope_to_dimension::same ? 1 : -1;
      e.dimension = sign * f.slope;
      e.stderr_dimension = f.stderr_slope;
      e.ci95_low = e.dimension - half;
      e.ci95_high = e.dimension + half;
      break;
    }
    case slope_to_dimension::inverse:
      // D = 1 / slope: its standard error by the delta method, its interval
      // the image of the slope's interval (unbounded above when that
      // interval reaches zero).
      if (f.slope > 0) {
        e.dimension = 1 / f.slope;
        // The derivative of 1 / slope has size 1 / slope²: a slope of 0.5 with error 0.005 gives D
        // = 2 with error 0.02.
        e.stderr_dimension = f.stderr_slope / (f.slope * f.slope);
        // The ends swap, as a steeper slope means a smaller dimension. A slope of 0.5 with
        // half-width 0.1 gives about 1.67 to 2.5, not symmetric about 2.
        e.ci95_low = 1 / (f.slope + half);
        e.ci95_high =
            f.slope - half > 0 ? 1 / (f.slope - half) : std::numeric_limits<double>::infinity();
      }
      break;
  }
  // Written as a negation so that a NaN dimension is refused too.
  if (!(e.dimension > 0)) {
    return dla::unexpected(
        dla::error(name + ": no power law, the measure does not grow with the scale"));
  }
  e.range = {scale[w.first], scale[w.last]};
  e.points = f.points;
  e.r2 = f.r2;
  e.fit_first = w.first;
  e.fit_last = w.last;
  e.slope = f.slope;
  e.intercept = f.intercept;
  e.stderr_slope = f.stderr_slope;
  // The vectors are moved only after the range has been read from `scale` above.
  e.scale = std::move(scale);
  e.measure = std::move(measure);
  return e;
}

void add_fit_warnings(estimate& e, int dim) {
  // The negated comparisons here and for R² also flag NaN.
  if (!(e.dimension >= 0 && e.dimension <= dim)) {
    e.warnings.push_back({"outside-dimension", "D = " + show(e.dimension) + " lies outside [0, " +
                                                   std::to_string(dim) + "], the values a set in " +
                                                   std::to_string(dim) + " dimensions can have"});
  }
  if (!(e.r2 >= kMinR2)) {
    char buffer[160];
    std::snprintf(buffer, sizeof buffer,
                  "R² %.4f is below %.2f: the fitted points do not follow one power law", e.r2,
                  kMinR2);
    e.warnings.push_back({"low-r2", buffer});
  }
  const double decades = std::log10(e.range.high) - std::log10(e.range.low);
  // The tolerance lets a fit over exactly one decade pass despite rounding in the two logarithms.
  if (e.points < kTrustedPoints || decades < kTrustedDecades - 1e-9) {
    char buffer[200];
    std::snprintf(buffer, sizeof buffer,
                  "the fit spans %.2f decades in %zu points; a slope needs at least %.0f decade "
                  "and %zu points to be trusted",
                  decades, e.points, kTrustedDecades, kTrustedPoints);
    e.warnings.push_back({"short-fit", buffer});
  }
}

void widen_interval(estimate& e) {
  const double window = 2 * e.window_uncertainty;
  // A sampling error that is not finite adds nothing, instead of turning both bounds into NaN.
  const double sampling = std::isfinite(e.sampling_error) ? 2 * e.sampling_error : 0;
  const auto widen = [&](double fit) {
    return std::sqrt(fit * fit + window * window + sampling * sampling);
  };
  // Each side is widened from its own half-width, which keeps the asymmetry of an inverse slope. A
  // half-width of 0.03 with a window uncertainty of 0.02 becomes sqrt(0.03² + 0.04²) = 0.05.
  e.ci95_low = e.dimension - widen(e.dimension - e.ci95_low);
  // An upper bound that is already infinite stays so.
  if (std::isfinite(e.ci95_high)) e.ci95_high = e.dimension + widen(e.ci95_high - e.dimension);
}

dla::expected<estimate> fit_and_check(method which, std::vector<double> scale,
                                      std::vector<double> measure, scale_range admissible,
                                      std::optional<scale_range> explicit_range,
                                      slope_to_dimension convert, int dim, window_rule rule) {
  auto e = fit_series(which, std::move(scale), std::move(measure), admissible, explicit_range,
                      convert, rule);
  if (!e) return e;
  // Widening replaces the bounds in place, so it must run exactly once per estimate; a second call
  // would add the same uncertainties again.
  widen_interval(e.value());
  add_fit_warnings(e.value(), dim);
  return e;
}

std::vector<double> log_grid(double low, double high, bool integers) {
  std::vector<double> out;
  // k counts tenths of a decade from scale 1. The 1e-9 keeps an end that lies on the grid from
  // being lost when its logarithm lands slightly to the wrong side.
  const auto k0 = static_cast<long>(std::ceil(kPerDecade * std::log10(low) - 1e-9));
  const auto k1 = static_cast<long>(std::floor(kPerDecade * std::log10(high) + 1e-9));
  for (long k = k0; k <= k1; ++k) {
    double v = std::pow(10.0, static_cast<double>(k) / kPerDecade);
    if (integers) v = std::round(v);
    // Rounding can push a grid value just past an end, so it is brought back inside.
    v = std::clamp(v, low, high);
    // Rounded values repeat at small scales; keeping only increases turns the decade from 1 to 10
    // into 1, 2, 3, 4, 5, 6, 8, 10.
    if (out.empty() || v > out.back()) out.push_back(v);
  }
  const double top = integers ? std::floor(high) : high;
  // From 1 to 30 the last grid value is about 25.1, so 30 is appended. The relative margin avoids
  // a near-duplicate when the grid already ends at the top.
  if (out.empty() || top > out.back() * (1 + 1e-9)) out.push_back(top);
  return out;
}

}  // namespace dla::analysis::detail
