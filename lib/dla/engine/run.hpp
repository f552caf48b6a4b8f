// The run driver: the systems of `model` by name (engine/systems.hpp has them
// all), built from a seed, and `run`, which updates a system until its
// aggregate is complete.
// Written once for every lattice; what becomes of the particles (a positions
// file, an image, a measurement) is the caller's.
#pragma once

#include <cstdint>

#include "dla/engine/fast_walk.hpp"
#include "dla/engine/systems.hpp"

namespace dla::engine {

// The systems of `model` and `dla grow` by their names.
using SquareSystem = system_of<space::kind::square, space::release_rule::sphere>;
using CubicSystem = system_of<space::kind::cubic, space::release_rule::octant>;
// The cubic lattice with walkers released all around the sphere.
using CubicSphereSystem = system_of<space::kind::cubic, space::release_rule::sphere>;

// The jump walk on both lattices (released all round).
using SquareJumpSystem =
    system_of<space::kind::square, space::release_rule::sphere, space::walk_rule::jumps>;
using CubicJumpSystem =
    system_of<space::kind::cubic, space::release_rule::sphere, space::walk_rule::jumps>;

// Updates the system while it runs: afterwards its particles are the whole
// aggregate. The fast path (fast_walk.hpp) gives the very same run.
template <typename System>
void run(System& system) {
  run_fast(system);
}

// A square-lattice system seeded from `seed`, with the seed particle at the
// origin. The window size is a parameter only for tests: the aggregate does
// not depend on it.
inline SquareSystem square_system(std::uint64_t seed, std::uint64_t max_particles,
                                  float stick_probability, std::int32_t grid_size = kGridSize) {
  return new_system<SquareSystem>(seed, max_particles, stick_probability, grid_size);
}

// The cubic-lattice counterpart. The storage window of 1600^3 cells takes
// memory only for the pages a run writes (an 8 MB directory and 4 KB a page);
// memory the system refuses ends the process with "memory allocation of N
// bytes failed".
inline CubicSystem cubic_system(std::uint64_t seed, std::uint64_t max_particles,
                                float stick_probability,
                                std::uint32_t grid_size = static_cast<std::uint32_t>(kGridSize)) {
  return new_system<CubicSystem>(seed, max_particles, stick_probability,
                                 static_cast<std::int32_t>(grid_size));
}

// The cubic-lattice system with the all-round release (sphere_release).
inline CubicSphereSystem cubic_sphere_system(
    std::uint64_t seed, std::uint64_t max_particles, float stick_probability,
    std::uint32_t grid_size = static_cast<std::uint32_t>(kGridSize)) {
  return new_system<CubicSphereSystem>(seed, max_particles, stick_probability,
                                       static_cast<std::int32_t>(grid_size));
}

}  // namespace dla::engine
