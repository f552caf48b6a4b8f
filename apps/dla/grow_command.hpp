// `dla grow`: one aggregate from its parameters to its folder of results
// (positions, box-count table, dimension report, pictures, run record), with
// a progress line on a terminal, checkpoints, and a stop at SIGINT/SIGTERM
// that writes one and says how to resume.
//
//   dla grow [--dim 2|3] [--seed S] [--particles N] [--stick P]
//            [--release sphere|octant] [--walk steps|jumps] --out DIR [--force]
//            [--checkpoint-every SECONDS] [--no-pictures] [--progress]
//   dla grow --space continuum [--dim 2|3] [--seed S] [--particles N]
//            [--stick P] [--start FILE] --out DIR   (off the lattice)
//   dla grow --resume DIR [the same options, which must match the checkpoint]
//
// Exit statuses: 0 after a finished run; 130 / 143 after SIGINT / SIGTERM
// (checkpoint written); 1 with one "error: ..." line for a failure; 2 for
// command-line errors.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "dla/cmdline/command.hpp"
#include "dla/cmdline/parser.hpp"
#include "dla/context.hpp"
#include "dla/run/parameters.hpp"

namespace dla::app {

struct Grow {
  static constexpr std::string_view name = "grow";
  static dla::cmdline::Command command();
  static Grow from(const dla::cmdline::Matches& m);
  status run(const context& io) const;

  // The parameters of a new run: the defaults with the given ones over
  // them, checked (dla::run::check's message when refused). The Python module
  // takes its runs' parameters from here too.
  dla::expected<dla::run::parameters> new_run_parameters() const;

  // The kind of space --space and --dim name, the defaults' for those not
  // given; kind_in: of the given --dim in `space` ("lattice", "continuum").
  dla::space::kind kind() const;
  dla::space::kind kind_in(std::string_view space_name) const;

  // Each parameter as given; a new run fills the missing ones with the
  // defaults (those of dla::run::parameters), a resumed run checks the given
  // ones against its checkpoint.
  std::optional<int> dim;  // --dim
  std::optional<std::uint64_t> seed;
  std::optional<std::uint64_t> particles;
  std::optional<float> stick;
  std::optional<dla::run::release_rule> release;
  std::optional<dla::run::walk_rule> walk;
  std::optional<std::string> space;  // "lattice" or "continuum"
  std::optional<std::filesystem::path> start;
  std::optional<std::filesystem::path> out;
  std::optional<std::filesystem::path> resume;
  double checkpoint_every = 60;
  bool progress = false;
  bool force = false;  // a new run replaces another run's results in its folder
  // aggregate.png, dimension.png and aggregate.ply beside the data; false
  // with --no-pictures (what a sweep's tasks run unless asked for pictures).
  bool pictures = true;
};

}  // namespace dla::app
