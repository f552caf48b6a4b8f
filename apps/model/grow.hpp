// A whole run of `model`, from the seed to the written positions file: the
// engine's run driver, then write_positions. The file is created only after
// the whole simulation. The program's entry picks the lattice and turns an
// error into its failure report.
#pragma once

#include <cstdint>
#include <filesystem>
#include <span>

#include "dla/engine/run.hpp"
#include "dla/io/write_positions.hpp"

namespace model {

// Runs the system to its end, then writes its particles to `csv_path`.
template <typename System>
dla::expected<void> run_to_end(System& system, const std::filesystem::path& csv_path) {
  dla::engine::run(system);
  return dla::io::write_positions(csv_path, std::span(system.particles()));
}

inline dla::expected<void> run_square(std::uint64_t seed, std::uint64_t max_particles,
                                      float stick_probability,
                                      const std::filesystem::path& csv_path) {
  auto system = dla::engine::square_system(seed, max_particles, stick_probability);
  return run_to_end(system, csv_path);
}

inline dla::expected<void> run_cubic(std::uint64_t seed, std::uint64_t max_particles,
                                     float stick_probability,
                                     const std::filesystem::path& csv_path) {
  auto system = dla::engine::cubic_system(seed, max_particles, stick_probability);
  return run_to_end(system, csv_path);
}

}  // namespace model
