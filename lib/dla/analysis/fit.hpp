// The straight-line fit shared by the three estimators: a measured series of
// (scale, measure) pairs on a logarithmic grid, its local slopes, the rule
// that picks the fitting window, and the least-squares line through
// log10(measure) against log10(scale) with its uncertainty.
#pragma once

#include <cstddef>
#include <optional>
#include <vector>

#include "dla/analysis/types.hpp"
#include "dla/error/expected.hpp"

namespace dla::analysis::detail {

// Grid points per decade of scale, the same for every method.
inline constexpr double kPerDecade = 10;
// Local slopes are fitted over this many grid points either side.
inline constexpr std::size_t kSlopeHalfWidth = 2;
// The fewest points a fit has, and the fewest an automatic window has where
// the admissible scales offer that many.
inline constexpr std::size_t kMinFitPoints = 3;
inline constexpr std::size_t kMinWindowPoints = 6;
// A window is flat when every local slope in it lies within this fraction of
// the window's fitted slope.
inline constexpr double kFlatTolerance = 0.1;

struct line_fit {
  double slope = 0, intercept = 0, stderr_slope = 0, r2 = 0;
  // Student t quantile for a two-sided 95 % interval with points - 2 degrees
  // of freedom.
  double t95 = 0;
  std::size_t points = 0;
};

// The least-squares line through (log10 scale, log10 measure) of indices
// [first, last]; every measure there must be positive. Needs at least three
// points (one degree of freedom for the scatter).
line_fit fit_line(const std::vector<double>& scale, const std::vector<double>& measure,
                  std::size_t first, std::size_t last);

// Local slope at each index: the least-squares slope over kSlopeHalfWidth
// points either side; NaN where that neighbourhood leaves the series or holds
// a measure that is not positive.
std::vector<double> local_slopes(const std::vector<double>& scale,
                                 const std::vector<double>& measure);

struct window {
  std::size_t first = 0, last = 0;
};

// The automatic fitting window inside the admissible indices [lo, hi]: the
// widest window in log scale, of at least kMinWindowPoints points (or all of
// [lo, hi] when it holds fewer), whose local slopes all lie within
// kFlatTolerance of its fitted slope; ties go to the window with the smaller
// residual scatter, then to the smaller scales. When no window is flat, all of
// [lo, hi].
window choose_window(const std::vector<double>& scale, const std::vector<double>& measure,
                     const std::vector<double>& local, std::size_t lo, std::size_t hi);

// How a method turns the fitted slope into a dimension.
enum class slope_to_dimension { inverse, same, negated };

// The estimate of `which` from a measured series: the fitting window is the
// explicit range when given (every grid scale inside it), else chosen by
// choose_window among the scales inside `admissible`. Errors name the method
// and why too few points were left.
dla::expected<estimate> fit_series(method which, std::vector<double> scale,
                                   std::vector<double> measure, scale_range admissible,
                                   std::optional<scale_range> explicit_range,
                                   slope_to_dimension convert);

// Scales on the logarithmic grid of kPerDecade points per decade from `low`
// to `high`, both included (high last even off the grid); rounded to distinct
// integers when `integers`.
std::vector<double> log_grid(double low, double high, bool integers);

}  // namespace dla::analysis::detail
