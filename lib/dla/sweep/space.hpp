// The parameters a sweep spans and their parsing from command-line text: the
// seed range, the particle counts, the stick probabilities, the lattice
// dimension and the release rule. Parsing is pure and returns dla::error values
// whose messages name the option and the offending text.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "dla/error/expected.hpp"
#include "dla/run/parameters.hpp"

namespace dla::sweep {

using dla::run::release_rule;
using dla::run::walk_rule;

// Seeds first..last, both included; first <= last.
struct seed_range {
  std::uint64_t first = 0;
  std::uint64_t last = 0;
  friend bool operator==(const seed_range&, const seed_range&) = default;
};

// Everything a sweep runs: one task per (particles, stick, seed). The lists
// are sorted ascending without repeats, so two spellings of the same sweep
// ("0.5,0.1" and "0.10,0.5") give equal values.
struct sweep_space {
  space::kind kind = space::kind::square;  // off the lattice: `dla grow --space continuum`
  release_rule release = release_rule::sphere;
  walk_rule walk = walk_rule::steps;
  std::vector<std::uint64_t> particles;
  std::vector<double> stick;
  seed_range seeds;
};

// The largest number of tasks one sweep may hold; a larger product of the
// lists is refused rather than planned (it would be a typo in a range).
inline constexpr std::uint64_t max_tasks = 1'000'000;

// "A..B": two decimal u64 values, A <= B, nothing else (no sign, no spaces).
expected<seed_range> parse_seed_range(std::string_view text);
// "N[,N...]": decimal counts that each pass the run's particles rule, no
// repeats; returned sorted.
expected<std::vector<std::uint64_t>> parse_particles_list(std::string_view text);
// "P[,P...]": decimal numbers that each pass the run's stick rule as the
// single-precision probability a run holds, no repeats (by value, so "0.5"
// and "0.50" repeat); returned sorted.
expected<std::vector<double>> parse_stick_list(std::string_view text);
// "sphere" or "octant".
expected<release_rule> parse_release(std::string_view text);
// "steps" or "jumps".
expected<walk_rule> parse_walk(std::string_view text);

// The sweep the option texts describe; checks the run's rules for the kind
// of space, the release and the walk (no walk given: steps on a lattice,
// none off it), and that the sweep holds between 1 and max_tasks tasks.
expected<sweep_space> parse_space(space::kind kind, std::string_view release,
                                  std::string_view seeds, std::string_view particles,
                                  std::string_view stick,
                                  std::optional<std::string_view> walk = std::nullopt);

// Number of tasks of the space (saturates at UINT64_MAX).
std::uint64_t task_count(const sweep_space& space);

}  // namespace dla::sweep
