// `dla harmonic POSITIONS --probes M [--walk jumps|steps] [--seed S] [--json]
// [--out DIR] [--progress]`: the growth probabilities of a stored aggregate
// from probe walkers that never stick, and their multifractal spectrum. An
// off-lattice positions file ("x,y" / "x,y,z" of reals) is probed by the
// continuum walk, its hits counted per particle.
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
  // Given or not: a lattice's probes jump unless told otherwise; off the
  // lattice the walk is the continuum one and --walk is refused.
  std::optional<harmonic::probe_walk> walk;
  bool json = false;
  std::optional<std::filesystem::path> out;
  bool progress = false;
};

}  // namespace dla::app
