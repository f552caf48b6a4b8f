// `dla harmonic POSITIONS --probes M [--walk jumps|steps] [--seed S] [--json]
// [--out DIR] [--progress]`: the growth probabilities of a stored aggregate
// from probe walkers that never stick, and their multifractal spectrum.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string_view>

#include "dla/cmdline/command.hpp"
#include "dla/cmdline/parser.hpp"
#include "dla/context.hpp"
#include "dla/harmonic/probe_run.hpp"

namespace dla::app {

struct Harmonic {
  static constexpr std::string_view name = "harmonic";
  static dla::cmdline::Command command();
  static Harmonic from(const dla::cmdline::Matches& m);
  status run(const context& io) const;

  std::filesystem::path positions;
  std::uint64_t probes = 0;
  std::uint64_t seed = 1;
  harmonic::probe_walk walk = harmonic::probe_walk::jumps;
  bool json = false;
  std::optional<std::filesystem::path> out;
  bool progress = false;
};

}  // namespace dla::app
