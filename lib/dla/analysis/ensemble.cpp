// Averaged curves, their fit and the bootstrap over seeds.
#include "dla/analysis/ensemble.hpp"

#include <gsl/gsl_sort.h>
#include <gsl/gsl_statistics_double.h>

#include <algorithm>
#include <cmath>

#include "dla/analysis/fit.hpp"
#include "dla/random/random_source.hpp"

namespace dla::analysis {

namespace {

// 10^(mean of log10) over the chosen runs at each of the first `count` scales.
std::vector<double> log_mean(std::span<const measured_series> runs,
                             std::span<const std::size_t> chosen, std::size_t count) {
  std::vector<double> out(count, 0);
  for (std::size_t k = 0; k < count; ++k) {
    double sum = 0;
    bool positive = true;
    for (std::size_t r : chosen) {
      const double m = runs[r].measure[k];
      // Once one chosen run has a measure that is not above zero, `positive` stays false for the
      // rest of this scale, so log10 never sees a zero, a negative value or NaN.
      positive = positive && m > 0;
      if (positive) sum += std::log10(m);
    }
    // Dividing by the number of picks makes this a geometric mean: measures 1 and 100 give 10, not
    // 50.5. A run picked twice weighs twice. The 0 marks a scale where some chosen run has no
    // logarithm, which the fit and the bootstrap both treat as unusable.
    out[k] = positive ? std::pow(10.0, sum / static_cast<double>(chosen.size())) : 0;
  }
  return out;
}

}  // namespace

dla::expected<ensemble_estimate> estimate_ensemble(method which,
                                                   std::span<const measured_series> runs, int dim) {
  const std::string name(method_name(which));
  if (which != method::gyration && which != method::correlation) {
    return dla::unexpected(dla::error(name + ": no ensemble curve for this method"));
  }
  if (runs.size() < 2) {
    return dla::unexpected(dla::error(name + ": an ensemble curve needs at least two runs"));
  }
  // The scales every run shares, from the first.
  std::size_t count = runs[0].scale.size();
  scale_range admissible = runs[0].admissible;
  // Scales are compared exactly and counting stops at the first mismatch, so 1, 2, 3, 5 against 1,
  // 2, 3, 4 leaves three scales. The admissible range shrinks to the intersection over the runs.
  for (const measured_series& s : runs) {
    std::size_t k = 0;
    while (k < std::min(count, s.scale.size()) && s.scale[k] == runs[0].scale[k]) ++k;
    count = k;
    admissible.low = std::max(admissible.low, s.admissible.low);
    admissible.high = std::min(admissible.high, s.admissible.high);
  }
  std::vector<std::size_t> all(runs.size());
  for (std::size_t i = 0; i < all.size(); ++i) all[i] = i;
  std::vector<double> scale(runs[0].scale.begin(), runs[0].scale.begin() + count);
  const bool gyration = which == method::gyration;
  const auto convert =
      gyration ? detail::slope_to_dimension::inverse : detail::slope_to_dimension::same;
  const detail::window_rule rule{detail::kDecadeSlopeHalfWidth, gyration};
  auto fit = detail::fit_and_check(which, scale, log_mean(runs, all, count), admissible, {},
                                   convert, dim, rule);
  if (!fit) return dla::unexpected(std::move(fit).error());

  ensemble_estimate out;
  out.runs = runs.size();
  auto source = random::RandomSource::seeded(kBootstrapSeed);
  std::vector<double> dims;
  std::vector<std::size_t> pick(runs.size());
  // Each resample draws as many runs as there are, with replacement, and refits over the window
  // already chosen for the full average, so the interval holds no scatter from choosing windows.
  for (std::size_t b = 0; b < kBootstrapResamples; ++b) {
    for (std::size_t& p : pick) p = static_cast<std::size_t>(source.next64() % runs.size());
    const std::vector<double> m = log_mean(runs, pick, count);
    bool usable = true;
    for (std::size_t k = fit->fit_first; k <= fit->fit_last; ++k) usable = usable && m[k] > 0;
    if (!usable) continue;
    const double slope = detail::fit_line(scale, m, fit->fit_first, fit->fit_last).slope;
    // A slope of zero or less has no inverse dimension; the NAN is dropped below and that resample
    // does not count towards the quantiles.
    const double d = gyration ? (slope > 0 ? 1 / slope : NAN) : slope;
    if (std::isfinite(d)) dims.push_back(d);
  }
  if (dims.size() >= 2) {
    // The quantile function expects ascending data. With 1000 dimensions the lower bound
    // interpolates between the sorted entries 24 and 25, since 0.025 * 999 = 24.975.
    gsl_sort(dims.data(), 1, dims.size());
    out.ci95_low = gsl_stats_quantile_from_sorted_data(dims.data(), 1, dims.size(), 0.025);
    out.ci95_high = gsl_stats_quantile_from_sorted_data(dims.data(), 1, dims.size(), 0.975);
  } else {
    out.ci95_low = out.ci95_high = NAN;
  }
  // Moved only here because the loop above reads the window from `fit`. The fit keeps its own
  // interval, separate from the bootstrap one.
  out.fit = std::move(fit).value();
  return out;
}

}  // namespace dla::analysis
