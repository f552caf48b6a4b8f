// The command line of `model`: the record `Cli`, the command description it is
// parsed with, and its printed form for the start line. Both programs share
// it: `model` and `model-2d`, which has no --dim option and no `dim` in its
// printed form.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <variant>
#include <vector>

#include "dla/cmdline/command.hpp"
#include "dla/cmdline/parser.hpp"

namespace model {

// Which of the two programs parses: the full one or the square-lattice one.
enum class Program {
  Model,    // `model`: square and cubic lattices, --dim
  Model2d,  // `model-2d`: the square lattice only
};

// The program this entry is built as: MODEL_2D_ONLY makes it `model-2d`.
#ifdef MODEL_2D_ONLY
inline constexpr Program kProgram = Program::Model2d;
#else
inline constexpr Program kProgram = Program::Model;
#endif

struct Cli {
  std::uint32_t dim = 2;  // lattice dimension: 2 or 3 (always 2 for model-2d)
  std::uint64_t seed = 0;
  std::size_t max_particles = 0;  // the seed particle included
  float stick_probability = 0.0f;
  std::filesystem::path csv_path;
};

// "arborix", shown only when the invoked name cannot be.
inline constexpr const char* kCommandName = "arborix";

dla::cmdline::Command command(Program program);

// The parsed command line, or the help screen or error report to show.
std::variant<Cli, dla::cmdline::Exit> parse_cli(const std::vector<std::string>& argv,
                                                Program program);

// "Cli { dim: 2, seed: 7, max_particles: 5000, stick_probability: 0.5, csv_path: \"out.csv\" }"
std::string printed(const Cli& cli, Program program);

// "Running: " and the printed form, with a line feed.
std::string start_line(const Cli& cli, Program program);

}  // namespace model
