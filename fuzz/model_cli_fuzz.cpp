// Fuzz target of the command line of `model`: the input, cut at NUL bytes, is
// the argument vector (argv[0] first). Every vector gives a `Cli`, a help
// screen or an error report; a `Cli` holds a non-empty path and prints a start
// line of the fixed form.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <variant>

#include "cli_report.hpp"
#include "fuzz_check.hpp"
#include "model/cli.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto argv = fuzzcheck::split_args({reinterpret_cast<const char*>(data), size});
  const auto parsed = model::parse_cli(argv);
  if (const auto* exit = std::get_if<cmdline::Exit>(&parsed)) {
    fuzzcheck::check_exit(*exit, false);
    return 0;
  }
  const model::Cli& cli = std::get<model::Cli>(parsed);
  fuzzcheck::require(!cli.csv_path.empty(), "a parsed Cli has a path");
  const std::string line = model::start_line(cli);
  fuzzcheck::require(fuzzcheck::starts_with(line, "Running: Cli { "), "start line begins", line);
  fuzzcheck::require(fuzzcheck::ends_with(line, "\" }\n"), "start line ends with the path", line);
  fuzzcheck::require(line.find('\n') == line.size() - 1, "start line is one line", line);
  fuzzcheck::check_printed(line);
  // The same words parse the same way again.
  const auto again = model::parse_cli(argv);
  fuzzcheck::require(std::holds_alternative<model::Cli>(again) &&
                         model::start_line(std::get<model::Cli>(again)) == line,
                     "parsing is repeatable", line);
  return 0;
}
