// The check of the fuzz targets of the command lines of `model` and
// `model-2d`: the input, cut at NUL bytes, is the argument vector (argv[0]
// first). Every vector gives a `Cli`, a help screen or an error report; a `Cli`
// holds a non-empty path and prints a start line of the fixed form.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <variant>

#include "cli_report.hpp"
#include "fuzz_check.hpp"
#include "model/command_line.hpp"

namespace fuzzcheck {

inline int check_model_cli(const std::uint8_t* data, std::size_t size, model::Program program) {
  const auto argv = fuzzcheck::split_args({reinterpret_cast<const char*>(data), size});
  const auto parsed = model::parse_cli(argv, program);
  if (const auto* exit = std::get_if<dla::cmdline::Exit>(&parsed)) {
    fuzzcheck::check_exit(*exit, false);
    return 0;
  }
  const model::Cli& cli = std::get<model::Cli>(parsed);
  fuzzcheck::require(!cli.csv_path.empty(), "a parsed Cli has a path");
  const std::string line = model::start_line(cli, program);
  fuzzcheck::require(fuzzcheck::starts_with(line, "Running: Cli { "), "start line begins", line);
  fuzzcheck::require(fuzzcheck::ends_with(line, "\" }\n"), "start line ends with the path", line);
  fuzzcheck::require(line.find('\n') == line.size() - 1, "start line is one line", line);
  fuzzcheck::check_printed(line);
  // The same words parse the same way again.
  const auto again = model::parse_cli(argv, program);
  fuzzcheck::require(std::holds_alternative<model::Cli>(again) &&
                         model::start_line(std::get<model::Cli>(again), program) == line,
                     "parsing is repeatable", line);
  return 0;
}

}  // namespace fuzzcheck
