// The straight-line fit shared by the estimators: a measured series of
// (scale, measure) pairs on a logarithmic grid, its local slopes, the rule
// that picks the fitting window, the spread of the dimension over the other
// windows the rule would accept, the least-squares line through
// log10(measure) against log10(scale) with its uncertainty, and the warnings
// every fit is checked for.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "dla/analysis/types.hpp"
#include "dla/error/expected.hpp"

namespace dla::analysis::detail {

// Grid points per decade of scale, the same for every method.
inline constexpr double kPerDecade = 10;
// Local slopes are fitted over this many grid points either side.
inline constexpr std::size_t kSlopeHalfWidth = 2;
// Local slopes over one decade, for gyration and correlation: over two points
// either side they follow the scale-by-scale wandering of a single
// aggregate's R_g(n) (on a 30,000-particle DLA run the local gyration
// dimension swings between 1.55 and 1.95), so no long window would ever count
// as flat and the fit stopped at a tenth of the run; one decade smooths that
// out (and the log-periodic swings of exact fractals' C(r)) and keeps real
// bends. Box counting and mass-radius series span only one or two decades,
// too few for that.
inline constexpr std::size_t kDecadeSlopeHalfWidth = 5;
// The fewest points a fit has, and the fewest an automatic window has where
// the admissible scales offer that many.
inline constexpr std::size_t kMinFitPoints = 3;
inline constexpr std::size_t kMinWindowPoints = 6;
// A window is flat when every local slope in it lies within this fraction of
// the window's fitted slope.
inline constexpr double kFlatTolerance = 0.1;
// Below this R² a fit is flagged: the points do not follow one power law.
inline constexpr double kMinR2 = 0.99;
// A fit of fewer points, or over less than this many decades, is flagged.
inline constexpr std::size_t kTrustedPoints = 5;
inline constexpr double kTrustedDecades = 1;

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
                                 const std::vector<double>& measure,
                                 std::size_t half_width = kSlopeHalfWidth);

// How the automatic window is chosen: the half-width of the local slopes that
// judge flatness, and whether windows that reach the largest admissible scale
// come first (gyration: a growing aggregate's asymptotic regime is its late
// growth, so among the flat windows the fit keeps the one that ends with the
// run, and only when none does the widest elsewhere).
struct window_rule {
  std::size_t half_width = kSlopeHalfWidth;
  bool to_the_end = false;
};

struct window {
  std::size_t first = 0, last = 0;
  bool flat = true;  // false when no window was flat and all admissible scales are used
};

// The automatic fitting window inside the admissible indices [lo, hi]: the
// widest window in log scale, of at least kMinWindowPoints points (or all of
// [lo, hi] when it holds fewer), whose local slopes all lie within
// kFlatTolerance of its fitted slope; ties go to the window with the smaller
// residual scatter, then to the smaller scales. When no window is flat, all of
// [lo, hi].
window choose_window(const std::vector<double>& scale, const std::vector<double>& measure,
                     const std::vector<double>& local, std::size_t lo, std::size_t hi,
                     window_rule rule = {});

// How a method turns the fitted slope into a dimension.
enum class slope_to_dimension { inverse, same, negated };

// The standard deviation of the dimension over every flat window of at least
// one decade inside [lo, hi]; when fewer than two are, over every flat window
// of at least kMinWindowPoints points (0 when fewer than two of those are).
double window_spread(const std::vector<double>& scale, const std::vector<double>& measure,
                     const std::vector<double>& local, std::size_t lo, std::size_t hi,
                     slope_to_dimension convert, std::size_t half_width = kSlopeHalfWidth);

// Adds to `e` the warnings every fit is checked for: a dimension outside
// [0, dim], R² below kMinR2, fewer than kTrustedPoints points or less than
// kTrustedDecades decades fitted.
void add_fit_warnings(estimate& e, int dim);

// Widens the interval of `e` by its window uncertainty and sampling error:
// each side's half-width becomes sqrt(fit² + (2 window)² + (2 sampling)²).
void widen_interval(estimate& e);

// A number for a sentence: "%.3g" style, integers up to 10^9 in full.
std::string show_number(double v);

// The estimate of `which` from a measured series: the fitting window is the
// explicit range when given (every grid scale inside it), else chosen by
// choose_window among the scales inside `admissible`. Errors name the method
// and why too few points were left.
dla::expected<estimate> fit_series(method which, std::vector<double> scale,
                                   std::vector<double> measure, scale_range admissible,
                                   std::optional<scale_range> explicit_range,
                                   slope_to_dimension convert, window_rule rule = {});

// fit_series with the warnings of add_fit_warnings and the window
// uncertainty folded into the interval: what an estimator returns.
dla::expected<estimate> fit_and_check(method which, std::vector<double> scale,
                                      std::vector<double> measure, scale_range admissible,
                                      std::optional<scale_range> explicit_range,
                                      slope_to_dimension convert, int dim, window_rule rule = {});

// Scales on the logarithmic grid of kPerDecade points per decade from `low`
// to `high`, both included (high last even off the grid); rounded to distinct
// integers when `integers`.
std::vector<double> log_grid(double low, double high, bool integers);

}  // namespace dla::analysis::detail
