// The balance and anisotropy of an aggregate about its seed (the first row):
// the numbers that show a lopsided release (particles crowding one quadrant
// or octant, the centre of mass far off the seed) and the lattice's pull on
// the tips (arms along the axes or the diagonals).
#pragma once

#include <vector>

#include "dla/analysis/types.hpp"

namespace dla::analysis {

struct shape_report {
  // The distance from the seed to the centre of mass over the radius of
  // gyration (about the centre of mass).
  double seed_offset_over_rg = 0;
  // The share of particles in each quadrant (2D) or octant (3D) about the
  // seed, indexed by the signs of the offsets: bit k set when axis k is
  // negative. A particle on an axis plane is split evenly between the sides.
  std::vector<double> shares;
  // Over the outer half (particles farther than half the largest distance
  // from the seed): in 2D the mean of cos 4θ = 4 (x⁴ + y⁴) / r⁴ − 3, in 3D
  // the cubic analogue (5/2) ((x⁴ + y⁴ + z⁴) / r⁴ − 3/5). Both are 0 for an
  // isotropic set, 1 with every particle on an axis, and negative (−1 in 2D,
  // −2/3 in 3D) along the diagonals.
  double outer_anisotropy = 0;
};

// Needs at least two particles, not all in one cell.
shape_report measure_shape(const aggregate&);

}  // namespace dla::analysis
