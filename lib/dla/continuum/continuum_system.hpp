// continuum_system<D>: off-lattice diffusion-limited aggregation of disks
// (D = 2) or balls (D = 3) of diameter 1, exact in distribution.
//
// One walker at a time is released uniformly on the circle (sphere) of radius
// R_release = R_max + 2, R_max the largest distance of a particle centre from
// the origin. It moves as Brownian motion:
// - with d the distance to the nearest particle surface (centre distance - 1;
//   nearest_index gives it, or a smaller safe value far from the aggregate),
//   it jumps to a uniform point of the circle (sphere) of radius d about
//   itself: the exact first-exit law of Brownian motion from that disk (ball);
// - below d = step (default 1/8 diameter) it takes one straight step of
//   length `step` in a uniform direction instead, and the first contact along
//   the step is found exactly (the first point of the segment at distance 1
//   from a centre). Jumps alone would approach the surface without end; the
//   step is the only approximation of the walk. At 1/4 diameter it shows
//   (R_g of 10^5 particles 2 % small, 3.6 times the ensemble's error); at
//   1/8, 1/16 and 1/32 R_g and the dimension agree within the ensemble's
//   error (bench/continuum-physics, figures in the README);
// - at a contact it joins with probability `stick`, placed exactly touching
//   the particle it met (its centre at distance 1 from that centre), and
//   otherwise goes on from the contact point;
// - once farther than R_release + 1 from the origin it comes back by the
//   exact return law (random/return_law.hpp): in 2D always, onto the release circle;
//   in 3D with probability R_release / r, else it has escaped and a new walker
//   is released, which is the same in distribution. There is no kill circle.
//
// Draws per move (see random/directions.hpp): a jump or a step, one direction<D>; a return
// or an escape, as random/return_law.hpp says (an escape then one direction<3> for
// the new walker); a release, one direction<D>; a contact, one unit_double
// (joins when it is below `stick`). The run is a function of its seed and
// parameters alone, to the bit.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "dla/continuum/nearest_index.hpp"
#include "dla/continuum/vec.hpp"
#include "dla/random/random_source.hpp"

namespace dla::continuum {

inline constexpr double default_step = 0.125;

// The moves a walk made, for the benchmarks.
struct walk_counts {
  std::uint64_t jumps = 0, steps = 0, contacts = 0, returns = 0, escapes = 0;
};

template <int D>
class continuum_system {
 public:
  // The aggregate `start` (at least one particle, no two centres closer than
  // 1; the caller checks) grown with sticking probability `stick` in (0, 1]
  // from the random source `rng`.
  continuum_system(std::vector<real_point<D>> start, double stick, random::RandomSource rng,
                   double step = default_step);

  struct contact {
    real_point<D> at;        // the walker's centre, touching
    std::uint32_t particle;  // the particle it touches
  };

  // Releases walkers until one joins, and adds it.
  void add_particle();

  // A walker released on the release circle (sphere), walked to its first
  // contact; nothing joins. For probes of the hitting law.
  contact first_contact();

  // The walk from `from` (outside every particle) to its first contact.
  contact walk_from(real_point<D> from);

  // Reserve room for this many particles in all, so that growth does not
  // reallocate (and briefly double) the particle array.
  void reserve(std::size_t particles);

  const std::vector<real_point<D>>& particles() const { return points_; }
  double max_radius() const { return r_max_; }
  double release_radius() const { return r_max_ + 2.0; }
  double stick() const { return stick_; }
  double step() const { return step_; }
  const random::RandomSource& rng() const { return rng_; }
  const walk_counts& counts() const { return counts_; }
  const nearest_index<D>& index() const { return index_; }

 private:
  real_point<D> release();
  void join(const real_point<D>& at);

  std::vector<real_point<D>> points_;
  nearest_index<D> index_;
  double stick_, step_;
  random::RandomSource rng_;
  double r_max_ = 0;
  walk_counts counts_;
};

extern template class continuum_system<2>;
extern template class continuum_system<3>;

}  // namespace dla::continuum
