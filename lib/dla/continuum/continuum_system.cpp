// The continuum walk and growth (see continuum_system.hpp).
#include "dla/continuum/continuum_system.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

#include "dla/random/directions.hpp"
#include "dla/random/return_law.hpp"

namespace dla::continuum {

// Grows the aggregate one walker at a time. A walker starts at a random point of the release
// circle or sphere, walk_from moves it to its first contact, and add_particle then draws whether
// it joins there or walks on. The centres, the index and r_max_ describe the same aggregate, so
// join updates all three together. Every random choice comes from rng_, so changing the number or
// order of draws changes the run a seed gives.
template <int D>
continuum_system<D>::continuum_system(std::vector<real_point<D>> start, double stick,
                                      random::RandomSource rng, double step)
    : points_(std::move(start)), stick_(stick), step_(step), rng_(std::move(rng)) {
  for (const auto& p : points_) r_max_ = std::max(r_max_, std::sqrt(norm2<D>(p)));
  index_.build(points_);
}

template <int D>
void continuum_system<D>::reserve(std::size_t particles) {
  points_.reserve(particles);
  index_.reserve(particles);
}

template <int D>
real_point<D> continuum_system<D>::release() {
  return release_radius() * random::direction<D>(rng_);
}

template <int D>
typename continuum_system<D>::contact continuum_system<D>::first_contact() {
  return walk_from(release());
}

template <int D>
void continuum_system<D>::add_particle() {
  real_point<D> p = release();
  for (;;) {
    const contact c = walk_from(p);
    ++counts_.contacts;
    if (random::unit_double(rng_) < stick_) {
      join(c.at);
      return;
    }
    // The refused walker touches a particle, so its free distance is about 0 and its next move is
    // a straight step, not a jump.
    p = c.at;
  }
}

template <int D>
void continuum_system<D>::join(const real_point<D>& at) {
  points_.push_back(at);
  // insert reads points[id], so the centre must be appended first.
  index_.insert(points_, static_cast<std::uint32_t>(points_.size() - 1));
  r_max_ = std::max(r_max_, std::sqrt(norm2<D>(at)));
}

template <int D>
typename continuum_system<D>::contact continuum_system<D>::walk_from(real_point<D> p) {
  // Nothing joins during a walk, so these radii hold throughout, even after an escape.
  const double r_release = release_radius();
  const double r_out = r_release + 1.0;
  const double r_out2 = r_out * r_out;
  const double r_max2 = r_max_ * r_max_;
  for (;;) {
    const double r2 = norm2<D>(p);
    if (r2 > r_out2) {
      ++counts_.returns;
      if constexpr (D == 2) {
        p = random::return_to_circle(p, r_release, rng_);
      } else {
        const auto back = random::return_to_sphere(p, r_release, rng_);
        if (back) {
          p = *back;
        } else {
          ++counts_.escapes;
          p = release();
        }
      }
      continue;
    }
    double free = index_.query(p).distance;
    // Every centre lies within R_max of the origin.
    if (r2 > r_max2) free = std::max(free, std::sqrt(r2) - r_max_);
    const double d = free - 1.0;
    if (d >= step_) {
      ++counts_.jumps;
      p = p + d * random::direction<D>(rng_);
      continue;
    }
    // A straight step of length step_; the first contact along it is the
    // smallest t in [0, step_] with |p + t u - c| = 1 over the centres c near
    // p (all within 1 + step_ < 2 of p are in the cells the index scans).
    ++counts_.steps;
    const real_point<D> u = random::direction<D>(rng_);
    double best_t = std::numeric_limits<double>::infinity();
    std::uint32_t hit = nearest_index<D>::none;
    index_.for_each_near(p, [&](std::uint32_t id, const real_point<D>& centre) {
      const real_point<D> w = p - centre;
      const double b = dot<D>(u, w);
      if (b >= 0.0) return;  // moving away from (or along) this particle
      const double disc = b * b - (norm2<D>(w) - 1.0);
      if (disc < 0.0) return;
      // Head-on from 1.1 away, b = -1.1 and disc = 1.21 - 0.21 = 1, so t = 0.1, a hit within a
      // step of 0.125. The clamp keeps rounding at a touching start from giving a negative t.
      const double t = std::max(0.0, -b - std::sqrt(disc));
      if (t <= step_ && t < best_t) {
        best_t = t;
        hit = id;
      }
    });
    if (hit == nearest_index<D>::none) {
      p = p + step_ * u;
      continue;
    }
    // Rescaling the offset to length 1 removes the rounding left in best_t, so errors do not build
    // up from join to join.
    const real_point<D> v = (p + best_t * u) - points_[hit];
    return {points_[hit] + (1.0 / std::sqrt(norm2<D>(v))) * v, hit};
  }
}

template class continuum_system<2>;
template class continuum_system<3>;

}  // namespace dla::continuum
