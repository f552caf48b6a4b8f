// A whole run of `model`, from the seed to the written positions file: the
// engine's run driver, then write_positions. The file is created only after
// the whole simulation. The program's entry picks the kind of space from
// --dim and turns an error into its failure report.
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

// The run in a space of kind K, walkers released by the kind's own rule (the
// circle on the square lattice, the octant of the sphere on the cubic one).
template <dla::space::kind K>
dla::expected<void> run_kind(std::uint64_t seed, std::uint64_t max_particles,
                             float stick_probability, const std::filesystem::path& csv_path) {
  using System = dla::engine::system_of<K, dla::space::row(K).own_release>;
  auto system = dla::engine::new_system<System>(seed, max_particles, stick_probability);
  return run_to_end(system, csv_path);
}

inline dla::expected<void> run_square(std::uint64_t seed, std::uint64_t max_particles,
                                      float stick_probability,
                                      const std::filesystem::path& csv_path) {
  return run_kind<dla::space::kind::square>(seed, max_particles, stick_probability, csv_path);
}

inline dla::expected<void> run_cubic(std::uint64_t seed, std::uint64_t max_particles,
                                     float stick_probability,
                                     const std::filesystem::path& csv_path) {
  return run_kind<dla::space::kind::cubic>(seed, max_particles, stick_probability, csv_path);
}

}  // namespace model
