// The analysis library's value types: an aggregate's particles, a row of a
// stored box-count table, the three estimation methods and an estimate with
// its uncertainty and everything a plot of it needs.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "dla/lattice/aggregate.hpp"

namespace dla::analysis {

// The lattice's site and aggregate records, under the names the estimators
// have always used.
using point = lattice::site;
using aggregate = lattice::aggregate;

// A row of a stored box-count table: box side w and the boxes it occupies.
struct box_count_row {
  double w = 0;
  std::uint64_t n_occupied = 0;
};

enum class method { gyration, mass_radius, box_counting };

// "gyration", "mass-radius", "box-counting".
std::string_view method_name(method);
std::optional<method> method_from_name(std::string_view);

// A range of scales, both ends included, in the method's scale unit: particles
// n for gyration, distance r for mass-radius, box side s for box counting.
struct scale_range {
  double low = 0, high = 0;
};

struct estimate {
  method which = method::gyration;
  double dimension = 0, stderr_dimension = 0, ci95_low = 0, ci95_high = 0;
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
};

}  // namespace dla::analysis
