// Fuzz target of the command line of `tools`: the input, cut at NUL bytes, is
// the argument vector (argv[0] first). Every vector gives a `ToolsCli`, a help
// screen or an error report; a box-count command holds two non-empty paths and
// its echo has the fixed structural form.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <variant>

#include "cli_report.hpp"
#include "fuzz_check.hpp"
#include "tools/command_line.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto argv = fuzzcheck::split_args({reinterpret_cast<const char*>(data), size});
  const auto parsed = tools::parse_tools_cli(argv);
  if (const auto* exit = std::get_if<dla::cmdline::Exit>(&parsed)) {
    // Only a command line without any word after the program name shows the
    // top-level help on standard error.
    fuzzcheck::check_exit(*exit, argv.size() <= 1);
    return 0;
  }
  const tools::ToolsCli& cli = std::get<tools::ToolsCli>(parsed);
  const std::string echo = tools::pretty(cli);
  fuzzcheck::check_printed(echo);
  if (const auto* box = std::get_if<tools::ToolsCli::BoxCount>(&cli.command)) {
    fuzzcheck::require(!box->cli.path.empty() && !box->cli.output.empty(),
                       "box-count has both paths", echo);
    fuzzcheck::require(
        fuzzcheck::starts_with(echo, "BoxCount(\n    BoxCountCli {\n        format: "),
        "box-count echo begins", echo);
    fuzzcheck::require(fuzzcheck::ends_with(echo, ",\n    },\n)"), "box-count echo ends", echo);
  } else {
    fuzzcheck::require(echo == "Render(\n    RenderCli,\n)", "render echo", echo);
  }
  return 0;
}
