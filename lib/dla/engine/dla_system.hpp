// dla_system: the aggregation engine, written once for every lattice. It grows
// one aggregate from a seed particle at the origin: walkers are released one at
// a time on the circle (sphere) of the add radius, take one lattice step per
// call of `update`, are discarded beyond the kill radius and join the
// aggregate when a contact draw next to it succeeds.
//
// The engine is generic over five roles (lattice/roles.hpp): R, the random
// source; P, the lattice point (LatticePoint); S, the occupancy storage
// (OccupancyStorage); W, the walk rule (WalkRule); Rel, the release rule
// (ReleaseRule, by default the point's own). It holds the particles in
// memory, in the order they joined; writing them out is io's write_positions.
//
// A running system can be taken apart into a `system_state` (snapshot) and
// rebuilt from one (restore): the rebuilt system continues exactly as the
// original would have, draw for draw. That is what a checkpoint stores.
#pragma once

#include <array>
#include <concepts>
#include <cstdint>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "dla/engine/radius_rule.hpp"
#include "dla/engine/release.hpp"
#include "dla/error/expected.hpp"
#include "dla/lattice/roles.hpp"

namespace dla::engine {

// Everything a system is besides its storage, which follows from the
// particles: the random source's four state words, the run's parameters, the
// particles in joining order, the radii, the walker in flight and whether the
// run goes on.
template <typename P>
struct system_state {
  std::array<std::uint64_t, 4> rng{};
  std::uint64_t max_particles = 0;
  float stick_probability = 0.0f;
  std::vector<P> particles;
  Radii radii;
  std::optional<P> walker;
  bool running = true;
};

template <typename R, typename P, typename S, typename W, typename Rel = lattice_release>
requires lattice::LatticePoint<P, R> && lattice::OccupancyStorage<S, P> &&
    lattice::WalkRule<W, P, R> && lattice::ReleaseRule<Rel, P, R>
class dla_system {
 public:
  // A new system with the seed particle at the origin. `space` must come in
  // with every cell free. No argument is range-checked.
  static dla_system start(R rng, S space, std::uint64_t max_particles, float stick_probability) {
    return dla_system(std::move(rng), std::move(space), max_particles, stick_probability);
  }

  // The system a snapshot was taken of, on `space` (which must come in with
  // every cell free; the particles are occupied again in joining order).
  // Refuses a state no run can reach, so that a damaged state is never half
  // used: no particles, a first particle off the origin, a particle twice,
  // more particles than the run grows, a particle that touched none before
  // it, radii other than the particles give, a particle or walker beyond the
  // kill radius (the walk discards a walker there before it can join), a
  // walker in flight on an occupied cell, after the run's end or with the
  // aggregate complete, a stopped run short of its size, and the all-zero
  // random state (which the generator never leaves).
  static expected<dla_system> restore(system_state<P> state, S space) {
    const auto refuse = [](const char* why) {
      return unexpected(error(std::string("inconsistent engine state: ") + why));
    };
    if (state.particles.empty()) return refuse("no particles");
    if (!(state.particles.front() == P::origin()))
      return refuse("the first particle is not the origin");
    if (state.particles.size() > 1 && state.particles.size() > state.max_particles) {
      return refuse("more particles than the run grows");
    }
    if (state.rng[0] == 0 && state.rng[1] == 0 && state.rng[2] == 0 && state.rng[3] == 0) {
      return refuse("an all-zero random state");
    }
    // Every cell the run reached lies below the kill radius the particles
    // end with (it only grows). The sums of squares are those the walk
    // computes; the caller makes sure no coordinate is so far out that they
    // wrap. Checked first, so that no neighbour of a far cell is computed.
    const Radii& r = state.radii;
    const std::int64_t reach = kill_threshold(r.kill_radius);
    const auto within_reach = [reach](const P& p) {
      const std::int32_t sum = p.squared_norm();
      return sum >= 0 && sum < reach;
    };
    for (const P& p : state.particles) {
      if (!within_reach(p)) return refuse("a particle beyond the kill radius");
    }
    if (state.walker && !within_reach(*state.walker)) {
      return refuse("a walker beyond the kill radius");
    }
    Radii regrown;
    bool first = true;
    for (const P& p : state.particles) {
      if (space.is_occupied(p)) return refuse("a particle occupies a cell twice");
      if (!first && space.cell_bits(p) == 0) {
        return refuse("a particle that touches no particle before it");
      }
      first = false;
      space.occupy(p);
      regrown.grow(p.distance());
    }
    if (!(r.add_ratio == regrown.add_ratio && r.add_radius == regrown.add_radius &&
          r.kill_ratio == regrown.kill_ratio && r.kill_radius == regrown.kill_radius &&
          r.cluster_radius == regrown.cluster_radius)) {
      return refuse("radii other than the particles give");
    }
    const bool complete = state.particles.size() >= state.max_particles;
    if (state.walker && (!state.running || complete || space.is_occupied(*state.walker))) {
      return refuse("a walker on an occupied cell, after the end or with the aggregate complete");
    }
    if (!state.running && !complete) return refuse("a run stopped short of its size");
    dla_system system(R::from_state(state.rng[0], state.rng[1], state.rng[2], state.rng[3]),
                      std::move(space), state.max_particles, state.stick_probability,
                      std::move(state.particles));
    system.radii_ = regrown;
    system.walker_ = state.walker;
    system.running_ = state.running;
    system.kill_radius_changed();
    return system;
  }

  // Everything restore needs to rebuild this system.
  system_state<P> snapshot() const {
    return {{rng_.state(0), rng_.state(1), rng_.state(2), rng_.state(3)},
            max_particles_,
            stick_probability_,
            particles_,
            radii_,
            walker_,
            running_};
  }

  dla_system(dla_system&&) noexcept = default;
  dla_system& operator=(dla_system&&) noexcept = default;

  // One step of the simulation: end the run, release a walker, or move the
  // walker in flight (discarding it beyond the kill radius, or letting it
  // stick next to the aggregate).
  void update() {
    if (!walker_) [[unlikely]] {
      release();
      return;
    }
    const P c = walk_.step(*walker_, rng_);
    const std::int32_t sum = c.squared_norm();
    // The kill test comes before any look at the cell.
    if (sum >= kill_threshold_) [[unlikely]] {
      walker_.reset();
      return;
    }
    // Below the threshold the walker and its neighbours lie inside the window
    // while the kill radius stays clear of the window's edge. (A negative,
    // wrapped sum compares as a huge unsigned one and takes the checked read.)
    decltype(space_.cell_bits(c)) state;
    if (static_cast<std::uint32_t>(sum) < inside_limit_) [[likely]] {
      state = space_.cell_bits_inside(c);
    } else {
      state = space_.cell_bits(c);
    }
    if (state == 0) [[likely]] {
      *walker_ = c;
      return;
    }
    touch(c, state);
  }

  // Replaces the walker in flight by `walk(rng, walker)`: the hook of the
  // fast path (fast_walk.hpp), which moves the walker through updates it has
  // shown can only move it. Needs a walker in flight.
  template <typename Walk>
  void walk_free(Walk&& walk) {
    *walker_ = walk(rng_, *walker_);
  }

  bool running() const { return running_; }

  const R& rng() const { return rng_; }
  const S& space() const { return space_; }
  std::uint64_t max_particles() const { return max_particles_; }
  const std::vector<P>& particles() const { return particles_; }
  float stick_probability() const { return stick_probability_; }
  float add_ratio() const { return radii_.add_ratio; }
  float add_radius() const { return radii_.add_radius; }
  float kill_ratio() const { return radii_.kill_ratio; }
  float kill_radius() const { return radii_.kill_radius; }
  float cluster_radius() const { return radii_.cluster_radius; }
  const std::optional<P>& walker() const { return walker_; }

 private:
  dla_system(R rng, S space, std::uint64_t max_particles, float stick_probability)
      : rng_(std::move(rng)),
        space_(std::move(space)),
        max_particles_(max_particles),
        stick_probability_(stick_probability) {
    particles_.push_back(P::origin());
    space_.occupy(P::origin());
    radii_.grow(P::origin().distance());  // distance 0: changes nothing
    kill_radius_changed();
  }

  // A restored system: the storage already holds `particles`.
  dla_system(R rng, S space, std::uint64_t max_particles, float stick_probability,
             std::vector<P> particles)
      : rng_(std::move(rng)),
        space_(std::move(space)),
        max_particles_(max_particles),
        particles_(std::move(particles)),
        stick_probability_(stick_probability) {}

  // The walker's candidate cell c is occupied or has occupied neighbours.
  template <typename bits>
  [[gnu::noinline]] void touch(const P& c, bits state) {
    constexpr bits occupied = bits(bits{1} << P::direction_count);
    if ((state & occupied) != 0) return;  // refused: the walker stays where it was
    // One contact draw per occupied neighbour, in direction order (lowest
    // bit first), up to the first that sticks.
    for (bits neighbours = state; neighbours != 0; neighbours &= bits(neighbours - 1)) {
      if (rng_.uniform_unit_closed() < stick_probability_) {
        stick(c);
        return;
      }
    }
    *walker_ = c;
  }

  [[gnu::noinline]] void release() {
    if (particles_.size() >= max_particles_) {
      running_ = false;
      return;
    }
    // The draws are made even when the point turns out to be occupied.
    const P p = release_.template point<P>(radii_.add_radius, rng_);
    if (space_.is_occupied(p)) return;
    // A new walker is neither moved nor tested in the call that releases it.
    walker_ = p;
  }

  void stick(const P& c) {
    particles_.push_back(c);
    space_.occupy(c);
    walker_.reset();
    if (radii_.grow(c.distance())) kill_radius_changed();
  }

  void kill_radius_changed() {
    kill_threshold_ = kill_threshold(radii_.kill_radius);
    // Every sum below the threshold is below (m + 1)^2 exactly when the
    // threshold is, and then every coordinate is at most m.
    const std::int64_t m = space_.interior_extent();
    const std::int64_t limit =
        m < 0 ? 0 : (m + 1 > (std::int64_t{1} << 31) ? (std::int64_t{1} << 31) : m + 1);
    const bool window_holds_kill_disc = m >= 0 && kill_threshold_ <= limit * limit;
    inside_limit_ = window_holds_kill_disc ? static_cast<std::uint32_t>(kill_threshold_) : 0;
  }

  R rng_;
  S space_;
  [[no_unique_address]] W walk_{};
  [[no_unique_address]] Rel release_{};
  std::uint64_t max_particles_;
  std::vector<P> particles_;
  float stick_probability_;
  Radii radii_;
  std::optional<P> walker_;
  bool running_ = true;
  // Derived from the kill radius, recomputed only when it changes.
  std::int64_t kill_threshold_ = 0;
  // Sums of squares below this need no window test: the kill threshold while
  // the window holds the whole kill disc with its rim, else 0.
  std::uint32_t inside_limit_ = 0;
};

}  // namespace dla::engine
