// The roles the engine (dla_system) is generic over, each with exactly what
// the engine calls: a lattice point, the occupancy storage of its lattice and
// the walk rule and the release rule; and what its fast path asks more of a
// point and a storage. square_point with square_lattice and
// nd_point<D> with nd_lattice<D> play the first two; local_random_walker the
// third; the engine's lattice_release and sphere_release the fourth.
#pragma once

#include <array>
#include <concepts>
#include <cstdint>
#include <type_traits>

namespace dla::lattice {

// A lattice point: origin, distance from it, numbered directions with their
// neighbours, and the release point of a new walker (drawn from an R).
template <typename P, typename R>
concept LatticePoint = std::regular<P> &&
    requires(const P p, R& rng, float radius, std::uint32_t i) {
  { P::origin() } -> std::same_as<P>;
  { P::direction_count } -> std::convertible_to<std::uint32_t>;
  { p.squared_norm() } -> std::same_as<std::int32_t>;
  { p.distance() } -> std::same_as<float>;
  { p.neighbour(i) } -> std::same_as<P>;
  { P::release_point(radius, rng) } -> std::same_as<P>;
};

// Which cells of the lattice hold a particle. `cell_bits` gives the cell's own
// flag (bit direction_count) and its neighbours' flags (bit i for direction i)
// in one read; `cell_bits_inside` skips the window test for positions whose
// coordinates all lie within `interior_extent` of the origin.
template <typename S, typename P>
concept OccupancyStorage = requires(S& space, const S& view, const P p) {
  { view.is_occupied(p) } -> std::same_as<bool>;
  space.occupy(p);
  { view.cell_bits(p) } -> std::unsigned_integral;
  { view.cell_bits_inside(p) } -> std::unsigned_integral;
  { view.interior_extent() } -> std::convertible_to<std::int64_t>;
};

// What the engine's fast path (engine/fast_walk.hpp) asks more of a point:
// its coordinates as an array, and the point moved by a number of steps along
// each axis at once.
template <typename P>
concept TranslatablePoint = requires(const P p,
                                     const std::array<std::int64_t, P::direction_count / 2> moves) {
  { p.coordinates()[0] } -> std::convertible_to<std::int64_t>;
  { p.translated(moves) } -> std::same_as<P>;
};

// A storage beside which the fast path keeps a distance map of the particles
// (lattice/distance_map.hpp): `S::distance_map`, void when it has none.
template <typename S>
concept DistanceMapped = requires {
  typename S::distance_map;
}
&&!std::is_void_v<typename S::distance_map>;

// The walker's next position, drawn from an R.
template <typename W, typename P, typename R>
concept WalkRule = requires(const W walker, const P p, R& rng) {
  { walker.step(p, rng) } -> std::same_as<P>;
};

// The release point of a new walker on the circle (sphere) of `radius`, drawn
// from an R.
template <typename Rel, typename P, typename R>
concept ReleaseRule = requires(const Rel rule, R& rng, float radius) {
  { rule.template point<P>(radius, rng) } -> std::same_as<P>;
};

}  // namespace dla::lattice
