// Whether a file's row order is a growth order, the one thing the gyration
// estimate needs: particles that joined later lie, on the whole, farther from
// the first one, and the radius of gyration of the first n particles grows
// with n. A shuffled file, a chaos-game set or a box scan written in some
// other order fails one of the two, and a gyration fit on it reads nonsense
// (dimensions of 25 to 370 with R² 0.2–0.5).
#pragma once

#include <string>

#include "dla/analysis/real_points.hpp"
#include "dla/analysis/types.hpp"

namespace dla::analysis {

// The order is usable when both hold.
inline constexpr double kMinOrderCorrelation = 0.5;  // Spearman ρ at least this
inline constexpr double kMinGrowingSteps = 0.9;      // share of R_g steps that grow

struct growth_order {
  // Spearman's rank correlation of the row index with the distance from the
  // first row (over at most 2^18 rows taken at an even stride).
  double rank_correlation = 0;
  // The share of consecutive steps of R_g(n), on the gyration grid from
  // n = 10, where R_g does not shrink.
  double growing_steps = 0;
  bool usable = false;
  std::string reason;  // why not, when not usable
};

// Needs at least two particles (fewer give an order that is not usable).
growth_order test_growth_order(const aggregate&);
// The same for particles with real coordinates (off the lattice).
growth_order test_growth_order(const real_points&);

}  // namespace dla::analysis
