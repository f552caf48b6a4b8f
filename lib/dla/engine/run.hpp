// The run driver: the engine on each lattice (and release rule) the programs grow on, built from
// a seed, and `run`, which updates a system until its aggregate is complete.
// Written once for every lattice; what becomes of the particles (a positions
// file, an image, a measurement) is the caller's.
#pragma once

#include <cstdint>

#include "dla/engine/dla_system.hpp"
#include "dla/engine/fast_walk.hpp"
#include "dla/engine/jump_system.hpp"
#include "dla/engine/walker.hpp"
#include "dla/lattice/nd_lattice.hpp"
#include "dla/lattice/square_lattice.hpp"
#include "dla/random/random_source.hpp"

namespace dla::engine {

// Cells per axis of the storage window, on both lattices.
inline constexpr std::int32_t kGridSize = 1600;

using SquareSystem = dla_system<random::RandomSource, lattice::square_point,
                                lattice::square_lattice, LocalRandomWalker>;
using CubicSystem = dla_system<random::RandomSource, lattice::nd_point<3>, lattice::nd_lattice<3>,
                               LocalRandomWalker>;
// The cubic lattice with walkers released all around the sphere.
using CubicSphereSystem = dla_system<random::RandomSource, lattice::nd_point<3>,
                                     lattice::nd_lattice<3>, LocalRandomWalker, sphere_release>;

// The jump walk on both lattices (released all round).
using SquareJumpSystem = jump_system<random::RandomSource, 2>;
using CubicJumpSystem = jump_system<random::RandomSource, 3>;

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
  return SquareSystem::new_g(random::RandomSource::seeded(seed), lattice::square_lattice(grid_size),
                             max_particles, stick_probability);
}

// The cubic-lattice counterpart. The storage window of 1600^3 cells takes
// memory only for the pages a run writes (an 8 MB directory and 4 KB a page);
// memory the system refuses ends the process with "memory allocation of N
// bytes failed".
inline CubicSystem cubic_system(std::uint64_t seed, std::uint64_t max_particles,
                                float stick_probability,
                                std::uint32_t grid_size = static_cast<std::uint32_t>(kGridSize)) {
  return CubicSystem::new_g(random::RandomSource::seeded(seed), lattice::nd_lattice<3>(grid_size),
                            max_particles, stick_probability);
}

// The cubic-lattice system with the all-round release (sphere_release).
inline CubicSphereSystem cubic_sphere_system(
    std::uint64_t seed, std::uint64_t max_particles, float stick_probability,
    std::uint32_t grid_size = static_cast<std::uint32_t>(kGridSize)) {
  return CubicSphereSystem::new_g(random::RandomSource::seeded(seed),
                                  lattice::nd_lattice<3>(grid_size), max_particles,
                                  stick_probability);
}

}  // namespace dla::engine
