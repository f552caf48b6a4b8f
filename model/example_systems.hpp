// The run driver of `model`: builds the engine for the chosen lattice, updates
// it until the run is complete and writes the positions file. Written once for
// every lattice; the program's entry picks the lattice and turns an error into
// its failure report.
//
// Defining MODEL_2D_ONLY leaves the D-dimensional lattice out, for the build
// that grows aggregates on the square lattice only.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>

#include "model/random_source.hpp"
#include "model/system/grid.hpp"
#include "model/system/model.hpp"
#include "model/system/walker.hpp"
#ifndef MODEL_2D_ONLY
#include "model/system/nd.hpp"
#endif

namespace model {

// Cells per axis of the storage window, on both lattices.
inline constexpr std::int32_t kGridSize = 1600;

using SquareSystem = DLASystem<RandomSource, Position, VectorStorage, LocalRandomWalker>;
#ifndef MODEL_2D_ONLY
using CubicSystem = DLASystem<RandomSource, NDPosition<3>, NDVectorStorage<3>, LocalRandomWalker>;
#endif

// Updates the system while it runs, then writes its positions file. The file
// is created only after the whole simulation. Returns the export's error, if
// any.
template <typename System>
std::optional<ExportError> run_to_end(System& system, const std::filesystem::path& csv_path) {
  while (system.running()) system.update();
  return system.export_data(csv_path);
}

// A square-lattice system seeded from `seed`, with the seed particle at the
// origin. The window size is a parameter only for tests: the aggregate does
// not depend on it.
inline SquareSystem square_system(std::uint64_t seed, std::uint64_t max_particles,
                                  float stick_probability, std::int32_t grid_size = kGridSize) {
  return SquareSystem::new_g(RandomSource::seeded(seed), VectorStorage(grid_size), max_particles,
                             stick_probability);
}

// A whole square-lattice run, from the seed to the written file.
inline std::optional<ExportError> run_square(std::uint64_t seed, std::uint64_t max_particles,
                                             float stick_probability,
                                             const std::filesystem::path& csv_path) {
  SquareSystem system = square_system(seed, max_particles, stick_probability);
  return run_to_end(system, csv_path);
}

#ifndef MODEL_2D_ONLY
// The cubic-lattice counterparts. The storage window of 1600^3 cells takes
// memory only for the pages a run writes (an 8 MB directory and 4 KB a page);
// memory the system refuses ends the process with "memory allocation of N
// bytes failed".
inline CubicSystem cubic_system(std::uint64_t seed, std::uint64_t max_particles,
                                float stick_probability,
                                std::uint32_t grid_size = static_cast<std::uint32_t>(kGridSize)) {
  return CubicSystem::new_g(RandomSource::seeded(seed), NDVectorStorage<3>(grid_size),
                            max_particles, stick_probability);
}

inline std::optional<ExportError> run_cubic(std::uint64_t seed, std::uint64_t max_particles,
                                            float stick_probability,
                                            const std::filesystem::path& csv_path) {
  CubicSystem system = cubic_system(seed, max_particles, stick_probability);
  return run_to_end(system, csv_path);
}
#endif

}  // namespace model
