// The jump walk of the square and cubic lattices, and jump_system, the
// aggregation engine built on it for aggregates of 10^7–10^8 particles.
//
// The walk is the simple random walk of `model` in distribution. A walker
// whose closed box of half-side k ≥ 2 holds no site next to the aggregate
// jumps straight to that box's boundary, to a site drawn from the exact
// first-exit law of the walk from the box's centre (lattice/first_exit.hpp;
// the box comes from sparse_occupancy's block hierarchy). Nearer the
// aggregate it takes unit steps with `model`'s contact and stick rules: a
// step onto an occupied site is refused, a step onto a site with occupied
// neighbours makes one contact draw per occupied neighbour, in direction
// order, up to the first that sticks. There is no kill circle: a walker
// beyond R_far returns to the release circle (sphere) by the far return law
// (return_law.hpp). Walkers are released on the whole circle (sphere) of the
// add radius, as `--release sphere` does.
//
// `walk_mode::steps` takes unit steps everywhere with the same far return,
// the reference the jumps are tested against. `first_contact` moves a walker
// that never sticks to its first contact with the aggregate's perimeter: the
// probe of the growth probabilities.
#pragma once

#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "dla/engine/dla_system.hpp"
#include "dla/engine/radius_rule.hpp"
#include "dla/engine/release.hpp"
#include "dla/engine/return_law.hpp"
#include "dla/error/expected.hpp"
#include "dla/lattice/first_exit.hpp"
#include "dla/lattice/nd_point.hpp"
#include "dla/lattice/sparse_occupancy.hpp"
#include "dla/lattice/square_point.hpp"

namespace dla::engine {

enum class walk_mode : std::uint8_t { jumps, steps };

template <std::size_t D>
using jump_coords = std::array<std::int32_t, D>;

// The point type of each lattice and its conversions to coordinates.
template <std::size_t D>
using jump_point = std::conditional_t<D == 2, lattice::square_point, lattice::nd_point<D>>;

inline jump_coords<2> coords_of(const lattice::square_point& p) {
  return {p.x, p.y};
}
template <std::size_t D>
jump_coords<D> coords_of(const lattice::nd_point<D>& p) {
  return p.r;
}
template <std::size_t D>
jump_point<D> point_of(const jump_coords<D>& c) {
  if constexpr (D == 2) {
    return {c[0], c[1]};
  } else {
    return {c};
  }
}

// |c| in double precision from the exact 64-bit sum of squares, rounded to
// single precision: the radii grow from it (the 32-bit sum of `model`'s
// points would wrap beyond a radius of 46,340).
template <std::size_t D>
float distance_of(const jump_coords<D>& c) {
  std::int64_t sum = 0;
  for (std::int32_t v : c) sum += std::int64_t{v} * v;
  return static_cast<float>(std::sqrt(static_cast<double>(sum)));
}

// One move of a walker and what it met.
enum class move_kind : std::uint8_t {
  moved,    // jumped, stepped to a free site or came back from far away
  escaped,  // (3D) wandered off for good: the walker is gone
  contact,  // its unit step chose `site`, which is occupied or next to the aggregate
};
template <std::size_t D>
struct move_result {
  move_kind kind;
  jump_coords<D> site{};
  std::uint32_t state = 0;  // the site's cell state for a contact
};

// One move of the walker at `walker` (updated in place unless the result is
// a contact or an escape): the far return beyond far_factor × release_radius,
// else a jump when the box around it allows one, else one unit step. Runs
// use kFarFactor; tests that compare the jumps with unit steps use a small
// factor for both, since the steps could never walk out to R_far.
template <std::size_t D, typename R>
move_result<D> move_walker(const lattice::sparse_occupancy<D>& space,
                           const lattice::first_exit_tables<D>& tables, walk_mode mode,
                           double release_radius, jump_coords<D>& walker, R& rng,
                           double far_factor = kFarFactor) {
  double r2 = 0;
  for (std::int32_t v : walker) r2 += static_cast<double>(v) * static_cast<double>(v);
  const double far = far_factor * release_radius;
  if (r2 >= far * far) [[unlikely]] {
    const auto back = far_return<D>(walker, release_radius, rng);
    if (!back || space.is_occupied(*back)) return {move_kind::escaped};
    walker = *back;
    return {move_kind::moved};
  }
  if (mode == walk_mode::jumps) {
    const std::int64_t k = space.free_half_side(walker, r2);
    if (k >= 2) {
      const auto o = tables.sample(k, rng);
      for (std::size_t a = 0; a < D; ++a) walker[a] += o[a];
      return {move_kind::moved};
    }
  }
  const std::uint32_t d = rng.uniform_int(0, 2 * static_cast<std::uint32_t>(D));
  jump_coords<D> c = walker;
  c[d >> 1] += (d & 1u) != 0 ? -1 : 1;
  const std::uint32_t state = space.cell_bits(c);
  if (state == 0) [[likely]] {
    walker = c;
    return {move_kind::moved};
  }
  return {move_kind::contact, c, state};
}

// Moves a walker that never sticks from `from` until its unit step first
// chooses a free site next to the aggregate, and returns that site; none
// when a 3D walker escapes first. Steps onto occupied sites are refused, as
// in growth.
template <std::size_t D, typename R>
std::optional<jump_coords<D>> first_contact(const lattice::sparse_occupancy<D>& space,
                                            const lattice::first_exit_tables<D>& tables,
                                            walk_mode mode, double release_radius,
                                            jump_coords<D> from, R& rng,
                                            double far_factor = kFarFactor) {
  for (;;) {
    const move_result<D> m =
        move_walker(space, tables, mode, release_radius, from, rng, far_factor);
    if (m.kind == move_kind::escaped) return std::nullopt;
    if (m.kind == move_kind::contact &&
        (m.state & (1u << lattice::sparse_occupancy<D>::direction_count)) == 0) {
      return m.site;
    }
  }
}

template <typename R, std::size_t D>
class jump_system {
 public:
  using point = jump_point<D>;
  using release_rule = std::conditional_t<D == 2, lattice_release, sphere_release>;

  // A new system with the seed particle at the origin.
  static jump_system start(R rng, std::uint64_t max_particles, float stick_probability,
                           walk_mode mode = walk_mode::jumps) {
    jump_system s(std::move(rng), max_particles, stick_probability, mode);
    s.add_particle(point::origin());
    return s;
  }

  // The system a snapshot was taken of; refuses the states no run reaches,
  // as dla_system::restore does.
  static expected<jump_system> restore(system_state<point> state,
                                       walk_mode mode = walk_mode::jumps) {
    const auto refuse = [](const char* why) {
      return unexpected(error(std::string("inconsistent engine state: ") + why));
    };
    if (state.particles.empty()) return refuse("no particles");
    if (!(state.particles.front() == point::origin())) {
      return refuse("the first particle is not the origin");
    }
    if (state.particles.size() > 1 && state.particles.size() > state.max_particles) {
      return refuse("more particles than the run grows");
    }
    if (state.rng[0] == 0 && state.rng[1] == 0 && state.rng[2] == 0 && state.rng[3] == 0) {
      return refuse("an all-zero random state");
    }
    jump_system s(R::from_state(state.rng[0], state.rng[1], state.rng[2], state.rng[3]),
                  state.max_particles, state.stick_probability, mode);
    s.particles_.reserve(state.particles.size());
    for (const point& p : state.particles) {
      if (s.space_.is_occupied(coords_of(p))) return refuse("a particle occupies a cell twice");
      s.add_particle(p);
    }
    const Radii& r = state.radii;
    const Radii& g = s.radii_;
    if (!(r.add_ratio == g.add_ratio && r.add_radius == g.add_radius &&
          r.kill_ratio == g.kill_ratio && r.kill_radius == g.kill_radius &&
          r.cluster_radius == g.cluster_radius)) {
      return refuse("radii other than the particles give");
    }
    if (state.walker && (!state.running || s.space_.is_occupied(coords_of(*state.walker)))) {
      return refuse("a walker on an occupied cell or after the end");
    }
    if (state.walker) s.walker_ = coords_of(*state.walker);
    s.running_ = state.running;
    return s;
  }

  system_state<point> snapshot() const {
    system_state<point> s;
    s.rng = {rng_.state(0), rng_.state(1), rng_.state(2), rng_.state(3)};
    s.max_particles = max_particles_;
    s.stick_probability = stick_probability_;
    s.particles = particles_;
    s.radii = radii_;
    if (walker_) s.walker = point_of<D>(*walker_);
    s.running = running_;
    return s;
  }

  jump_system(jump_system&&) noexcept = default;
  jump_system& operator=(jump_system&&) noexcept = default;

  // One update: end the run, release a walker, or move the walker in flight
  // once (a jump, a unit step with its contact draws, or a far return).
  void update() {
    if (!walker_) [[unlikely]] {
      release();
      return;
    }
    const move_result<D> m =
        move_walker(space_, *tables_, mode_, radii_.add_radius, *walker_, rng_);
    if (m.kind == move_kind::moved) [[likely]] {
      return;
    }
    if (m.kind == move_kind::escaped) {
      walker_.reset();
      return;
    }
    constexpr std::uint32_t occupied = 1u << lattice::sparse_occupancy<D>::direction_count;
    if ((m.state & occupied) != 0) return;  // refused: the walker stays
    for (std::uint32_t n = m.state; n != 0; n &= n - 1) {
      if (rng_.uniform_unit_closed() < stick_probability_) {
        walker_.reset();
        add_particle(point_of<D>(m.site));
        return;
      }
    }
    *walker_ = m.site;
  }

  // Up to `updates` updates, fewer when the run ends; returns how many.
  std::uint64_t advance(std::uint64_t updates) {
    std::uint64_t n = 0;
    for (; n < updates && running_; ++n) update();
    return n;
  }

  bool running() const { return running_; }
  walk_mode mode() const { return mode_; }
  const R& rng() const { return rng_; }
  const lattice::sparse_occupancy<D>& space() const { return space_; }
  std::uint64_t max_particles() const { return max_particles_; }
  const std::vector<point>& particles() const { return particles_; }
  float stick_probability() const { return stick_probability_; }
  float add_radius() const { return radii_.add_radius; }
  float cluster_radius() const { return radii_.cluster_radius; }
  const std::optional<jump_coords<D>>& walker() const { return walker_; }

 private:
  jump_system(R rng, std::uint64_t max_particles, float stick_probability, walk_mode mode)
      : rng_(std::move(rng)),
        max_particles_(max_particles),
        stick_probability_(stick_probability),
        mode_(mode) {}

  void release() {
    if (particles_.size() >= max_particles_) {
      running_ = false;
      return;
    }
    // The draws are made even when the point turns out to be occupied.
    const point p = release_rule{}.template point<point>(radii_.add_radius, rng_);
    if (space_.is_occupied(coords_of(p))) return;
    walker_ = coords_of(p);
  }

  void add_particle(const point& p) {
    particles_.push_back(p);
    space_.occupy(coords_of(p));
    radii_.grow(distance_of<D>(coords_of(p)));
  }

  R rng_;
  lattice::sparse_occupancy<D> space_;
  const lattice::first_exit_tables<D>* tables_ = &lattice::first_exit_tables<D>::shared();
  std::uint64_t max_particles_;
  std::vector<point> particles_;
  float stick_probability_;
  walk_mode mode_;
  Radii radii_;
  std::optional<jump_coords<D>> walker_;
  bool running_ = true;
};

}  // namespace dla::engine
