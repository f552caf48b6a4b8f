// The command line of `model`: the record `Cli`, the command description it is
// parsed with, and its printed form for the start line. Built twice: the full
// program, and with MODEL_2D_ONLY the two-dimensional program, which has no
// `dim` field and no --dim option.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <variant>
#include <vector>

#include "cmdline/command.hpp"
#include "cmdline/parser.hpp"

namespace model {

struct Cli {
#ifndef MODEL_2D_ONLY
  std::uint32_t dim = 2;  // lattice dimension: 2 or 3
#endif
  std::uint64_t seed = 0;
  std::size_t max_particles = 0;  // the seed particle included
  float stick_probability = 0.0f;
  std::filesystem::path csv_path;
};

// "arborix", shown only when the invoked name cannot be.
inline constexpr const char* kCommandName = "arborix";

cmdline::Command command();

// The parsed command line, or the help screen or error report to show.
std::variant<Cli, cmdline::Exit> parse_cli(const std::vector<std::string>& argv);

// "Cli { dim: 2, seed: 7, max_particles: 5000, stick_probability: 0.5, csv_path: \"out.csv\" }"
std::string printed(const Cli& cli);

// "Running: " and the printed form, with a line feed.
std::string start_line(const Cli& cli);

}  // namespace model
