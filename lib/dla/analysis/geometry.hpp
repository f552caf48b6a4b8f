// Plain geometry of an aggregate that the estimators and their callers share:
// its centre of mass, its radius about the seed, and the check that tells a
// measurable aggregate from one no dimension can be had from.
#pragma once

#include "dla/analysis/types.hpp"
#include "dla/error/expected.hpp"

namespace dla::analysis {

struct centre {
  double x = 0, y = 0, z = 0;
};

// The mean position of the particles; (0, 0, 0) for none.
centre centre_of_mass(const aggregate&);

// The largest distance of a particle from the seed (the first particle); 0
// for none.
double radius(const aggregate&);

// The largest distance of a particle from `c`.
double radius_about(const aggregate&, centre c);

// What every estimator needs: no coordinate past the kind's dimension (z = 0
// on the square lattice), at least two particles, and not all of them in one cell.
dla::expected<void> check_measurable(const aggregate&);

}  // namespace dla::analysis
