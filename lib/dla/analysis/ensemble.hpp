// Dimensions of an ensemble the way papers take them: the curves of the runs
// (R_g(n), C(r)) averaged in log over the seeds, the average fitted like one
// run's curve, and a bootstrap over the seeds for its interval. Averaging
// the curves before fitting removes most of the seed-to-seed wandering that a
// single run's fit cannot see (one 30,000-particle run's gyration dimension
// scatters by 0.055 between seeds, its own fit error says 0.006).
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "dla/analysis/real_points.hpp"
#include "dla/analysis/types.hpp"
#include "dla/error/expected.hpp"

namespace dla::analysis {

// A run's measured curve and the scales its method admits to a fit.
struct measured_series {
  std::vector<double> scale, measure;
  scale_range admissible;
};

// R_g(n) on the gyration grid, after the growth-order test; an error when it
// fails or the aggregate is not measurable.
dla::expected<measured_series> gyration_series(const aggregate&);
// The same for particles off the lattice, in join order.
dla::expected<measured_series> gyration_series(const real_points&);

// C(r) as the correlation method measures it (border-corrected, exact or from
// random centres), on lattice sites or real points.
dla::expected<measured_series> correlation_series(const aggregate&);
dla::expected<measured_series> correlation_series(const real_points&);

// Bootstrap resamples of the seeds, and the seed of the draw (the same
// ensemble gives the same interval on every run).
inline constexpr std::size_t kBootstrapResamples = 1000;
inline constexpr std::uint64_t kBootstrapSeed = 1;

struct ensemble_estimate {
  estimate fit;                        // of the averaged curve, chosen window and all
  double ci95_low = 0, ci95_high = 0;  // 2.5 and 97.5 % bootstrap quantiles
  std::size_t runs = 0;
};

// `which` is gyration or correlation; the runs' curves are averaged over the
// scales they share (the first ones, equal in every run), within the scales
// every run admits. The bootstrap refits each resample over the window chosen
// for the full ensemble. Needs at least two runs.
dla::expected<ensemble_estimate> estimate_ensemble(method which,
                                                   std::span<const measured_series> runs, int dim);

}  // namespace dla::analysis
