// probe_space: a fixed aggregate on a lattice and the probe walk on it. A
// probe is released as `dla grow` releases a walker (on the add circle of the
// square lattice, all round the add sphere of the cubic one), takes unit
// lattice steps and stops at the first free site next to the aggregate it
// steps onto: that site is where the next particle would have joined (with
// sticking probability 1), and the aggregate never changes. The probability
// of stopping at each site is the growth probability, the harmonic measure
// of the aggregate seen from infinity.
//
// Unlike the growth engine the walk never discards a walker. A walker beyond
// the kill radius returns to the add circle by the exterior Poisson kernel
// (engine/return_law.hpp), which is where the walk from that point would
// first come back to it; in 3D one that would escape for good is replaced by a new
// release, the walk from infinity conditioned on arriving. The measure is so
// that of walkers from infinity, not of the kill circle's re-release.
//
// The steps are the engine's (local_random_walker) and stretches that can only
// move the walker are made at once by the engine's free stream, read off a
// distance map of the aggregate as the growth fast path does.
#pragma once

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <span>
#include <vector>

#include "dla/engine/fast_walk.hpp"
#include "dla/engine/radius_rule.hpp"
#include "dla/engine/release.hpp"
#include "dla/engine/return_law.hpp"
#include "dla/engine/run.hpp"
#include "dla/engine/systems.hpp"
#include "dla/engine/walker.hpp"
#include "dla/lattice/distance_map.hpp"
#include "dla/lattice/nd_lattice.hpp"
#include "dla/lattice/nd_point.hpp"
#include "dla/lattice/square_lattice.hpp"
#include "dla/lattice/square_point.hpp"
#include "dla/random/random_source.hpp"
#include "dla/space/kind.hpp"
#include "dla/space/kind_types.hpp"

namespace dla::harmonic {

// The probe space of a lattice kind K: its points and storage (the kinds
// table's), the storage's distance map, and the all-round release of
// `dla grow` (the circle, the whole sphere).
template <space::kind K>
class probe_space {
  using P = space::point_of<K>;
  using storage = space::storage_of<K>;
  using map = typename storage::distance_map;
  using release = typename engine::release_type<K, space::release_rule::sphere>::type;
  using code = engine::direction_code<P::direction_count>;
  static constexpr std::size_t kAxes = P::direction_count / 2;

 public:
  // The aggregate of `particles` (any order, repeats allowed). The radii are
  // those the engine would have after growing them; every particle must lie
  // within reach of a 32-bit sum of squares (see fits).
  explicit probe_space(std::span<const P> particles, std::int32_t grid_size = engine::kGridSize)
      : cells_(grid_size), map_(grid_size) {
    bool first = true;
    for (const P& p : particles) {
      if (!cells_.is_occupied(p)) cells_.occupy(p);
      map_.add(p);
      radii_.grow(p.distance());
      const auto& c = p.coordinates();
      for (std::size_t k = 0; k < kAxes; ++k) {
        low_[k] = first ? c[k] : std::min<std::int64_t>(low_[k], c[k]);
        high_[k] = first ? c[k] : std::max<std::int64_t>(high_[k], c[k]);
      }
      first = false;
    }
    return_threshold_ = engine::kill_threshold(radii_.kill_radius);
  }

  // Whether an aggregate whose farthest particle lies at `distance` from the
  // origin can be probed: its kill radius must have a 32-bit threshold.
  static bool fits(float distance) {
    engine::Radii r;
    r.grow(distance);
    return engine::kill_threshold(r.kill_radius) < (std::int64_t{1} << 31);
  }

  const engine::Radii& radii() const { return radii_; }
  bool is_occupied(const P& p) const { return cells_.is_occupied(p); }

  // One probe: the free site next to the aggregate where it first arrives.
  P probe(random::RandomSource& rng) const {
    P walker = released(rng);
    for (;;) {
      const std::int64_t room = free_room(walker);
      if (room > 0) {
        walker = engine::walk_free_steps(
            rng, walker, static_cast<std::uint32_t>(std::min<std::int64_t>(room, code::max_steps)));
        continue;
      }
      const P c = engine::local_random_walker{}.step(walker, rng);
      if (c.squared_norm() >= return_threshold_) {
        walker = returned(c, rng);
        continue;
      }
      const auto state = cells_.cell_bits(c);
      if (state == 0) {
        walker = c;
        continue;
      }
      using bits = decltype(state);
      constexpr bits occupied = bits(bits{1} << P::direction_count);
      if ((state & occupied) != 0) continue;  // refused: the walker stays
      return c;
    }
  }

 private:
  P released(random::RandomSource& rng) const {
    for (;;) {
      const P p = release{}.template point<P>(radii_.add_radius, rng);
      if (!cells_.is_occupied(p)) return p;
    }
  }

  // Where a walker at c beyond the kill radius next arrives on the add circle
  // (the engine's far return law); a new release when a 3D walker escapes.
  P returned(const P& c, random::RandomSource& rng) const {
    const auto& x = c.coordinates();
    std::array<std::int32_t, kAxes> from{};
    for (std::size_t k = 0; k < kAxes; ++k) from[k] = x[k];
    const auto back = engine::far_return<kAxes>(from, radii_.add_radius, rng);
    if (!back) return released(rng);
    P p;
    if constexpr (kAxes == 2) {
      p = P{(*back)[0], (*back)[1]};
    } else {
      p.r = *back;
    }
    return cells_.is_occupied(p) ? released(rng) : p;
  }

  // How many steps from p surely only move the walker: they stay two steps
  // away from every particle and below the return threshold (the growth fast
  // path's rule).
  std::int64_t free_room(const P& p) const {
    return engine::free_room_of(p, map_, low_, high_, return_threshold_);
  }

  storage cells_;
  map map_;
  engine::Radii radii_;
  std::array<std::int64_t, kAxes> low_{}, high_{};
  std::int64_t return_threshold_ = 0;
};

}  // namespace dla::harmonic
