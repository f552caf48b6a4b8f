// The system that grows each kind of space with each release and walk rule
// the kinds table (space/kind.hpp) allows it: dla_system over the kind's
// point and storage for unit steps, jump_system for the jump walk.
// `visit_system` is the dispatch from the parameters of a run, known at run
// time, to code written once for every system; `any_system` holds one of them.
//
// A new kind: its release types below (where its rules are placed by other
// code than the point's own), its system for each walk, and its entries in
// `any_system`. A new walk: its system_type and its entries in `any_system`.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <type_traits>
#include <utility>
#include <variant>

#include "dla/engine/dla_system.hpp"
#include "dla/engine/jump_system.hpp"
#include "dla/engine/release.hpp"
#include "dla/engine/walker.hpp"
#include "dla/random/random_source.hpp"
#include "dla/space/kind.hpp"
#include "dla/space/kind_types.hpp"

namespace dla::engine {

// Cells per axis of the storage window, on every lattice.
inline constexpr std::int32_t kGridSize = 1600;

// The engine's rule that places walkers by release rule R in a space of kind K.
template <space::kind K, space::release_rule R>
struct release_type;
// The square lattice's circle and the cubic lattice's octant are each
// point's own rule; the cubic lattice's whole sphere is sphere_release.
template <>
struct release_type<space::kind::square, space::release_rule::sphere> {
  using type = lattice_release;
};
template <>
struct release_type<space::kind::cubic, space::release_rule::octant> {
  using type = lattice_release;
};
template <>
struct release_type<space::kind::cubic, space::release_rule::sphere> {
  using type = sphere_release;
};

// Whether a run can combine these: the kind allows the release and the walk,
// and the jump walk, whose far return comes back all round, has the
// all-round release (run/parameters.hpp refuses the rest in words).
constexpr bool runs(space::kind k, space::release_rule r, space::walk_rule w) {
  return space::row(k).allows(r) && space::row(k).allows(w) &&
         !(w == space::walk_rule::jumps && r != space::release_rule::sphere);
}

// The engine's system for a kind, release rule and walk.
template <space::kind K, space::release_rule R, space::walk_rule W>
struct system_type;
template <space::kind K, space::release_rule R>
struct system_type<K, R, space::walk_rule::steps> {
  using type = dla_system<random::RandomSource, space::point_of<K>, space::storage_of<K>,
                          local_random_walker, typename release_type<K, R>::type>;
};
template <space::kind K>
struct system_type<K, space::release_rule::sphere, space::walk_rule::jumps> {
  using type = jump_system<random::RandomSource, static_cast<std::size_t>(space::row(K).dim)>;
};

template <space::kind K, space::release_rule R, space::walk_rule W = space::walk_rule::steps>
using system_of = typename system_type<K, R, W>::type;

template <typename System>
inline constexpr bool is_jump_system = false;
template <typename R, std::size_t D>
inline constexpr bool is_jump_system<jump_system<R, D>> = true;

// Every system a run can have: one per combination `runs` allows (counted
// against the table below).
using any_system = std::variant<
    system_of<space::kind::square, space::release_rule::sphere>,
    system_of<space::kind::cubic, space::release_rule::octant>,
    system_of<space::kind::cubic, space::release_rule::sphere>,
    system_of<space::kind::square, space::release_rule::sphere, space::walk_rule::jumps>,
    system_of<space::kind::cubic, space::release_rule::sphere, space::walk_rule::jumps>>;

static_assert([] {
  std::size_t combinations = 0;
  for (const space::kind_row& row : space::kinds) {
    for (const auto& release : row.releases) {
      for (const auto& walk : row.walks) {
        combinations += release && walk && runs(row.id, *release, *walk) ? 1 : 0;
      }
    }
  }
  return combinations == std::variant_size_v<any_system>;
}());

// A new system of type System seeded from `seed`, with the seed particle at
// the origin. The window size is a parameter only for tests: the aggregate
// does not depend on it.
template <typename System>
System new_system(std::uint64_t seed, std::uint64_t max_particles, float stick_probability,
                  std::int32_t grid_size = kGridSize) {
  if constexpr (is_jump_system<System>) {
    // The jump walk's storage grows with its aggregate: no window.
    return System::start(random::RandomSource::seeded(seed), max_particles, stick_probability);
  } else {
    using storage = std::decay_t<decltype(std::declval<const System&>().space())>;
    return System::start(random::RandomSource::seeded(seed), storage(grid_size), max_particles,
                         stick_probability);
  }
}

// f(std::type_identity<system_of<K, R, W>>{}) for the kind, release rule and
// walk given, which must be a combination that `runs` (the run's rules refuse
// the others).
template <typename F>
auto visit_system(space::kind kind, space::release_rule release, space::walk_rule walk, F&& f) {
  // Every system gives f's result for the first one.
  using result = decltype(f(std::type_identity<std::variant_alternative_t<0, any_system>>{}));
  return space::visit_kind(kind, [&](auto k) -> result {
    constexpr space::kind K = decltype(k)::value;
    const auto with_walk = [&](auto r) -> result {
      constexpr space::release_rule R = decltype(r)::value;
      switch (walk) {
        case space::walk_rule::steps:
          if constexpr (runs(K, R, space::walk_rule::steps)) {
            return f(std::type_identity<system_of<K, R, space::walk_rule::steps>>{});
          }
          break;
        case space::walk_rule::jumps:
          if constexpr (runs(K, R, space::walk_rule::jumps)) {
            return f(std::type_identity<system_of<K, R, space::walk_rule::jumps>>{});
          }
          break;
      }
      std::abort();  // a combination no run has
    };
    using rule = space::release_rule;
    switch (release) {
      case rule::sphere:
        return with_walk(std::integral_constant<rule, rule::sphere>{});
      case rule::octant:
        return with_walk(std::integral_constant<rule, rule::octant>{});
    }
    std::abort();
  });
}

}  // namespace dla::engine
