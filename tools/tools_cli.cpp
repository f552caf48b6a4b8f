// The entry of `tools`: parses the command line, echoes the parsed command on
// standard error and runs the subcommand.
#include <csignal>
#include <cstdio>
#include <optional>
#include <string>
#include <variant>

#include "cli/command_line.hpp"
#include "cmdline/parser.hpp"
#include "dla/memory/allocation_failure.hpp"
#include "tools/boxcount.hpp"
#include "tools_cli.hpp"

int main(int argc, char** argv) {
  // Memory that cannot be had ends the run with its report and this status.
  dla::memory::set_failure_status(101);
  // Past a file-size limit a write fails with "File too large" and is
  // reported like any other failed write.
  std::signal(SIGXFSZ, SIG_IGN);
  // Standard error carries only diagnostics. A reader of it that has gone away
  // (`2>&1 | head -1`) must not kill the run before the table is written: the
  // lost echo is not worth the table.
  std::signal(SIGPIPE, SIG_IGN);

  auto parsed = tools::parse_tools_cli(cmdline::args_of(argc, argv));
  if (auto* exit = std::get_if<cmdline::Exit>(&parsed)) return cmdline::finish(*exit);
  const tools::ToolsCli& args = std::get<tools::ToolsCli>(parsed);

  // The echo names the place and expression it has always named, so that
  // scripts reading standard error keep working: it is a fixed text.
  const std::string echo = "[src/tools_cli:43] &args = " + tools::pretty(args) + "\n";
  std::fwrite(echo.data(), 1, echo.size(), stderr);

  if (const auto* box_count = std::get_if<tools::ToolsCli::BoxCount>(&args.command)) {
    if (const std::optional<std::string> failure = tools::boxcount::main(box_count->cli)) {
      std::fflush(stdout);
      std::fprintf(stderr, "%s\n", failure->c_str());
      return 101;
    }
  }
  return 0;
}
