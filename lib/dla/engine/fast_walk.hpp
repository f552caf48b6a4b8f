// fast_walk: runs a dla_system many updates at a time, with exactly the
// result of calling `update` that many times.
//
// Most updates only move the walker: it is far from the aggregate and far
// inside the kill circle, so its candidate cell is free, has no occupied
// neighbour and is not beyond the kill radius. A walker whose lattice (L1)
// distance to the nearest particle is d, and whose next n steps cannot reach
// the kill radius, stays so for its next min(d - 2, n) updates whatever
// directions they draw. Those updates need neither cell reads nor kill
// tests, only their directions: the raw outputs are drawn and decoded exactly
// as RandomSource::uniform_int decodes them (rejected attempts included), and
// only the sum of the moves is kept. Every other update is the system's own
// `update`, so releases, contact draws and steps next to the aggregate or the
// kill radius keep their rules and their draw order. The distances come from
// a distance map (lattice/distance_map.hpp) brought up to date whenever a
// particle joins, and from the particles' bounding box beyond its reach.
#pragma once

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <type_traits>

#include "dla/engine/radius_rule.hpp"
#include "dla/lattice/roles.hpp"
#include "dla/random/random_source.hpp"

namespace dla::engine {

// One attempt of RandomSource::uniform_int(0, Range) read off a raw output
// x: with product = (x >> 32) * Range, the attempt is accepted when the low
// half of product is within the zone, and its direction is the high half.
// The zone's end is a multiple of 2^30 for the ranges the lattices use, so
// product >> 30 (the direction and the low half's top two bits) decides both.
//
// A stretch sums one packed word per attempt: 2^48 per accepted attempt plus
// the move along axis k in the field of bits [k * width, (k + 1) * width),
// as a signed value (fields borrow from the ones above; `unpack` undoes that).
template <std::uint32_t Range>
struct direction_code {
  static constexpr std::uint32_t zone = (Range << std::countl_zero(Range)) - 1;
  static_assert((std::uint64_t{zone} + 1) % (std::uint64_t{1} << 30) == 0);
  static constexpr unsigned axes = Range / 2;
  static constexpr unsigned width = 48 / axes;
  static constexpr std::uint64_t accepted_unit = std::uint64_t{1} << 48;
  // Per stretch the count stays below 2^15 (a sum below 2^63) and every move
  // well inside its field (at most 2^14 < 2^(width - 1)).
  static constexpr std::uint32_t max_steps = (std::uint32_t{1} << 14) - 1;
  static_assert(width >= 16);

  static constexpr std::array<std::uint64_t, 4 * Range> table = [] {
    std::array<std::uint64_t, 4 * Range> words{};
    for (std::uint32_t i = 0; i < 4 * Range; ++i) {
      const std::uint32_t direction = i / 4;
      const std::uint64_t low_half_top = std::uint64_t{i % 4} << 30;
      if (low_half_top + ((std::uint64_t{1} << 30) - 1) > zone) continue;  // rejected
      const std::uint64_t unit = std::uint64_t{1} << (width * (direction / 2));
      words[i] = accepted_unit + (direction % 2 == 0 ? unit : 0 - unit);
    }
    return words;
  }();

  static std::uint64_t word(std::uint64_t x) { return table[((x >> 32) * Range) >> 30]; }

  // The moves along each axis in a sum of words.
  static std::array<std::int64_t, axes> unpack(std::uint64_t sum) {
    std::array<std::int64_t, axes> moves{};
    auto rest = static_cast<std::int64_t>(sum);
    for (unsigned k = 0; k < axes; ++k) {
      // The field's signed value, then what remains for the fields above.
      const auto field =
          static_cast<std::int64_t>(static_cast<std::uint64_t>(rest) << (64 - width)) >>
          (64 - width);
      moves[k] = field;
      rest = (rest - field) >> width;
    }
    return moves;
  }
};

// The generator's state while stretches draw from it, kept in locals.
class free_stream {
 public:
  explicit free_stream(const random::RandomSource& rng)
      : s0_(rng.state(0)), s1_(rng.state(1)), s2_(rng.state(2)), s3_(rng.state(3)) {}

  random::RandomSource source() const {
    return random::RandomSource::from_state(s0_, s1_, s2_, s3_);
  }

  // `from` moved through `steps` updates known to move it only (at most
  // direction_code's max_steps): the outputs of `steps` calls of
  // uniform_int(0, direction_count), decoded and summed.
  template <typename P>
  P walk(const P& from, std::uint32_t steps) {
    using code = direction_code<P::direction_count>;
    std::uint64_t s0 = s0_, s1 = s1_, s2 = s2_, s3 = s3_;
    std::uint64_t sum = 0;
    // One output of the generator, decoded as one attempt of the direction
    // draw.
    const auto attempt = [&] { sum += code::word(random::RandomSource::step(s0, s1, s2, s3)); };
    // Fewer than n moves taken exactly when sum < n 2^48 - 2^47, as the axis
    // fields add up to less than 2^47 in size. Two attempts per turn while
    // two more moves cannot overshoot, then one.
    const auto below = [](std::int64_t n) {
      return n * static_cast<std::int64_t>(code::accepted_unit) -
             static_cast<std::int64_t>(code::accepted_unit / 2);
    };
    const std::int64_t two_more = below(std::int64_t{steps} - 1);
    const std::int64_t one_more = below(steps);
    while (static_cast<std::int64_t>(sum) < two_more) {
      attempt();
      attempt();
    }
    while (static_cast<std::int64_t>(sum) < one_more) attempt();
    s0_ = s0;
    s1_ = s1;
    s2_ = s2;
    s3_ = s3;
    return from.translated(code::unpack(sum));
  }

 private:
  std::uint64_t s0_, s1_, s2_, s3_;
};

// Moves `from` through `steps` updates that are known to move it only, drawing
// their outputs from `rng`: afterwards `rng` is where `steps` calls of
// uniform_int(0, direction_count) leave it. At most direction_code's
// max_steps.
template <typename P>
P walk_free_steps(random::RandomSource& rng, const P& from, std::uint32_t steps) {
  free_stream stream(rng);
  const P to = stream.walk(from, steps);
  rng = stream.source();
  return to;
}

// At most floor(sqrt(a)), and for 0 <= a < 2^32 at most one less: the single
// precision root is within 2^-23 of the true one (the conversion and the root
// each round by at most 2^-24 relatively), and the factor's 10^-6 more than
// covers that and its own rounding.
inline std::int64_t floor_sqrt_bound(std::int64_t a) {
  if (a <= 0) return 0;
  return static_cast<std::int64_t>(std::sqrt(static_cast<float>(a)) * 0.999999f);
}

// How many steps from p surely only move a walker: every point they reach
// stays two steps away from the particles, whose distance map is `map` and
// whose bounding box is low..high, and below `threshold` in squared norm.
//
// The distance to the particles is at least the distance map's bound and
// at least the L1 distance to their bounding box (which covers walkers
// beyond the map's reach). A point c within n steps of p has
// |c|^2 <= |p|^2 + 2 n m + n^2, m the largest |p_k|, so it is below the
// threshold T when (n + m)^2 <= T - 1 - |p|^2 + m^2.
template <typename P, typename Map, std::size_t Axes>
std::int64_t free_room_of(const P& p, const Map& map, const std::array<std::int64_t, Axes>& low,
                          const std::array<std::int64_t, Axes>& high, std::int64_t threshold) {
  const auto& c = p.coordinates();
  std::int64_t squared = 0;
  std::int64_t largest = 0;
  std::int64_t outside_box = 0;
  for (std::size_t k = 0; k < Axes; ++k) {
    const std::int64_t v = c[k];
    squared += v * v;
    largest = std::max(largest, v < 0 ? -v : v);
    outside_box += std::max<std::int64_t>({0, low[k] - v, v - high[k]});
  }
  std::int64_t distance = outside_box;
  if (map.in_window(p)) distance = std::max<std::int64_t>(distance, map.distance(p));
  const std::int64_t room = floor_sqrt_bound(threshold - 1 - squared + largest * largest) - largest;
  return std::min(distance - 2, room);
}

// The fast driver of one system. It keeps the distance map of the system's
// particles and their bounding box, so one fast_walk serves one system from
// its start to its end (it may be created at any point of the run: it
// records the particles already there).
template <typename System>
class fast_walk {
  using P = typename std::decay_t<decltype(std::declval<const System&>().particles())>::value_type;
  using Storage = std::decay_t<decltype(std::declval<const System&>().space())>;
  using Map = typename Storage::distance_map;
  using code = direction_code<P::direction_count>;
  static constexpr std::size_t kAxes = P::direction_count / 2;

 public:
  explicit fast_walk(const System& system) : map_(system.space().grid_size()) { record(system); }

  // Makes `max_updates` updates of `system`, or fewer when the run ends, and
  // returns how many: the system is then exactly as after that many calls of
  // `update`.
  std::uint64_t advance(System& system, std::uint64_t max_updates) {
    std::uint64_t done = 0;
    while (done < max_updates && system.running()) {
      const auto& walker = system.walker();
      if (walker) {
        const std::int64_t room = free_room(*walker);
        if (room > 0) {
          system.walk_free([&](random::RandomSource& rng, const P& from) {
            return walk_stretches(rng, from, room, done, max_updates);
          });
          continue;
        }
      }
      system.update();
      ++done;
      if (system.particles().size() != recorded_) [[unlikely]]
        record(system);
    }
    return done;
  }

  // The distance map of the particles recorded so far.
  const Map& distance_map() const { return map_; }

  // Updates the system until its aggregate is complete; returns the updates.
  std::uint64_t run(System& system) {
    std::uint64_t updates = 0;
    while (system.running()) {
      updates += advance(system, std::numeric_limits<std::uint64_t>::max());
    }
    return updates;
  }

 private:
  // Adds the particles that joined since the last call, and follows the kill
  // radius.
  void record(const System& system) {
    const auto& particles = system.particles();
    for (; recorded_ < particles.size(); ++recorded_) {
      const P& p = particles[recorded_];
      map_.add(p);
      const auto& c = p.coordinates();
      for (std::size_t k = 0; k < kAxes; ++k) {
        low_[k] = recorded_ == 0 ? c[k] : std::min<std::int64_t>(low_[k], c[k]);
        high_[k] = recorded_ == 0 ? c[k] : std::max<std::int64_t>(high_[k], c[k]);
      }
    }
    if (system.kill_radius() != kill_radius_) {
      kill_radius_ = system.kill_radius();
      kill_threshold_ = kill_threshold(kill_radius_);
    }
  }

  // Stretch after stretch from `from`, the first `room` updates long, while
  // the walker has room and the updates last: counts them in `done` and
  // returns where the walker ends. Out of line, so that the stretches' loop
  // has the registers to itself.
  [[gnu::noinline]] P walk_stretches(random::RandomSource& rng, const P& from, std::int64_t room,
                                     std::uint64_t& done, std::uint64_t max_updates) const {
    free_stream stream(rng);
    P walker = from;
    do {
      const std::uint64_t steps = std::min<std::uint64_t>(
          {static_cast<std::uint64_t>(room), code::max_steps, max_updates - done});
      walker = stream.walk(walker, static_cast<std::uint32_t>(steps));
      done += steps;
      if (done == max_updates) break;
      room = free_room(walker);
    } while (room > 0);
    rng = stream.source();
    return walker;
  }

  // How many updates from p surely only move the walker: its candidates stay
  // two steps away from every particle and below the kill threshold.
  std::int64_t free_room(const P& p) const {
    return free_room_of(p, map_, low_, high_, kill_threshold_);
  }

  Map map_;
  std::size_t recorded_ = 0;
  // The particles' bounding box, axis by axis.
  std::array<std::int64_t, kAxes> low_{};
  std::array<std::int64_t, kAxes> high_{};
  float kill_radius_ = -1.0f;
  std::int64_t kill_threshold_ = 0;
};

// Whether fast_walk serves System: its storage keeps a distance map, its
// points translate (lattice/roles.hpp), and its random source is the
// program's, whose outputs the stretches decode.
template <typename System>
concept fast_walkable = std::same_as<std::decay_t<decltype(std::declval<const System&>().rng())>,
                                     random::RandomSource> &&
    lattice::DistanceMapped<std::decay_t<decltype(std::declval<const System&>().space())>> &&
    lattice::TranslatablePoint<
        typename std::decay_t<decltype(std::declval<const System&>().particles())>::value_type>;

// Runs `system` to its end, through a fast_walk where its storage has a
// distance map and one update at a time where not; returns the updates made.
template <typename System>
std::uint64_t run_fast(System& system) {
  if constexpr (fast_walkable<System>) {
    return fast_walk<System>(system).run(system);
  } else {
    std::uint64_t updates = 0;
    for (; system.running(); ++updates) system.update();
    return updates;
  }
}

}  // namespace dla::engine
