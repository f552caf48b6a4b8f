// dla_system: the aggregation engine, written once for every lattice. It grows
// one aggregate from a seed particle at the origin: walkers are released one at
// a time on the circle (sphere) of the add radius, take one lattice step per
// call of `update`, are discarded beyond the kill radius and join the
// aggregate when a contact draw next to it succeeds.
//
// The engine is generic over four roles (lattice/roles.hpp): R, the random
// source; P, the lattice point (LatticePoint); S, the occupancy storage
// (OccupancyStorage); W, the walk rule (WalkRule). It holds the particles in
// memory, in the order they joined; writing them out is io's write_positions.
#pragma once

#include <concepts>
#include <cstdint>
#include <optional>
#include <type_traits>
#include <utility>
#include <vector>

#include "dla/engine/radius_rule.hpp"
#include "dla/lattice/roles.hpp"

namespace dla::engine {

template <typename R, typename P, typename S, typename W>
requires lattice::LatticePoint<P, R> && lattice::OccupancyStorage<S, P> &&
    lattice::WalkRule<W, P, R>
class dla_system {
 public:
  // A new system with the seed particle at the origin. `space` must come in
  // with every cell free. No argument is range-checked.
  static dla_system new_g(R rng, S space, std::uint64_t max_particles, float stick_probability) {
    return dla_system(std::move(rng), std::move(space), max_particles, stick_probability);
  }

  dla_system(dla_system&&) noexcept = default;
  dla_system& operator=(dla_system&&) noexcept = default;

  // One step of the simulation: end the run, release a walker, or move the
  // walker in flight (discarding it beyond the kill radius, or letting it
  // stick next to the aggregate).
  void update() {
    if (!active_walker_) [[unlikely]] {
      release();
      return;
    }
    const P c = walker_.step(*active_walker_, rng_);
    const std::int32_t sum = c.squared_norm();
    // The kill test comes before any look at the cell.
    if (sum >= kill_threshold_) [[unlikely]] {
      active_walker_.reset();
      return;
    }
    // Below the threshold the walker and its neighbours lie inside the window
    // while the kill radius stays clear of the window's edge. (A negative,
    // wrapped sum compares as a huge unsigned one and takes the checked read.)
    decltype(space_.cell_state(c)) state;
    if (static_cast<std::uint32_t>(sum) < inside_limit_) [[likely]] {
      state = space_.cell_state_inside(c);
    } else {
      state = space_.cell_state(c);
    }
    if (state == 0) [[likely]] {
      *active_walker_ = c;
      return;
    }
    touch(c, state);
  }

  // Replaces the walker in flight by `walk(rng, walker)`: the hook of the
  // fast path (fast_walk.hpp), which moves the walker through updates it has
  // shown can only move it. Needs a walker in flight.
  template <typename Walk>
  void walk_free(Walk&& walk) {
    *active_walker_ = walk(rng_, *active_walker_);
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
  const std::optional<P>& active_walker() const { return active_walker_; }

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

  // The walker's candidate cell c is occupied or has occupied neighbours.
  template <typename Bits>
  [[gnu::noinline]] void touch(const P& c, Bits state) {
    constexpr Bits occupied = Bits(Bits{1} << P::direction_count);
    if ((state & occupied) != 0) return;  // refused: the walker stays where it was
    // One contact draw per occupied neighbour, in direction order (lowest
    // bit first), up to the first that sticks.
    for (Bits neighbours = state; neighbours != 0; neighbours &= Bits(neighbours - 1)) {
      if (rng_.uniform_unit_closed() < stick_probability_) {
        stick(c);
        return;
      }
    }
    *active_walker_ = c;
  }

  [[gnu::noinline]] void release() {
    if (particles_.size() >= max_particles_) {
      running_ = false;
      return;
    }
    // The draws are made even when the point turns out to be occupied.
    const P p = P::spawn_point(radii_.add_radius, rng_);
    if (space_.is_occupied(p)) return;
    // A new walker is neither moved nor tested in the call that releases it.
    active_walker_ = p;
  }

  void stick(const P& c) {
    particles_.push_back(c);
    space_.occupy(c);
    active_walker_.reset();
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
  [[no_unique_address]] W walker_{};
  std::uint64_t max_particles_;
  std::vector<P> particles_;
  float stick_probability_;
  Radii radii_;
  std::optional<P> active_walker_;
  bool running_ = true;
  // Derived from the kill radius, recomputed only when it changes.
  std::int64_t kill_threshold_ = 0;
  // Sums of squares below this need no window test: the kill threshold while
  // the window holds the whole kill disc with its rim, else 0.
  std::uint32_t inside_limit_ = 0;
};

}  // namespace dla::engine
