// The analysis library's value types: an aggregate's particles, a row of a
// stored box-count table, the estimation methods and an estimate with its
// uncertainty, the warnings a reader must see beside it, and everything a
// plot of it needs.
#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "dla/io/box_count_row.hpp"
#include "dla/space/aggregate.hpp"

namespace dla::analysis {

// The lattice's site and aggregate records, under the names the estimators
// have always used.
using point = space::site;
using aggregate = space::aggregate;

// A row of a box-count table: box side w and the boxes it occupies.
using io::box_count_row;

// generalised: the generalised dimensions D_q from the sandbox's moments;
// lacunarity: the gliding box's Λ(r), a curve and no dimension.
enum class method {
  gyration,
  mass_radius,
  box_counting,
  correlation,
  sandbox,
  generalised,
  lacunarity
};

// "gyration", "mass-radius", "box-counting", "correlation", "sandbox", "dq",
// "lacunarity".
std::string_view method_name(method);
std::optional<method> method_from_name(std::string_view);
// Every method, in the order of the enumeration (the order help lists them).
std::span<const method> all_method_kinds();

// A range of scales, both ends included, in the method's scale unit: particles
// n for gyration, distance r for mass-radius, correlation and sandbox, box
// side s for box counting.
struct scale_range {
  double low = 0, high = 0;
};

// Something a reader must know before trusting an estimate: a short stable
// code ("short-fit", "low-r2", ...) and the sentence that explains it.
struct warning {
  std::string code, text;
  friend bool operator==(const warning&, const warning&) = default;
};

struct estimate {
  method which = method::gyration;
  // The interval combines the fit's own (Student t) half-width with twice the
  // window uncertainty and, for random centres, twice the sampling error, in
  // quadrature.
  double dimension = 0, stderr_dimension = 0, ci95_low = 0, ci95_high = 0;
  // The standard deviation of D over the other admissible flat windows of at
  // least one decade (0 when there is none besides the chosen one).
  double window_uncertainty = 0;
  // Estimates from random centres: how many, and the standard error of D
  // between batches of them. centres = 0 and sampling_error NaN otherwise.
  std::size_t centres = 0;
  double sampling_error = std::numeric_limits<double>::quiet_NaN();
  std::vector<warning> warnings;
  scale_range range;       // the scales the fit used (the first and last fitted scale)
  std::size_t points = 0;  // data points in the fit
  double r2 = 0;
  // What a plot draws: the measured series (scale -> measure, not logs), the
  // fitted indices [fit_first, fit_last] into them, the fitted line
  // log10(measure) = intercept + slope * log10(scale), and the local slopes
  // (d log measure / d log scale) at each scale (NaN where undefined).
  std::vector<double> scale, measure, local_slope;
  std::size_t fit_first = 0, fit_last = 0;
  double slope = 0, intercept = 0;
  // The slope's own standard error (the dimension's follows from it).
  double stderr_slope = 0;
  // The order q of a generalised dimension D_q; NaN for the other methods.
  double q = std::numeric_limits<double>::quiet_NaN();
};

}  // namespace dla::analysis
