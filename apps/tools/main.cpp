// The entry of `tools`: parses the command line, echoes the parsed command on
// standard error and runs the subcommand.
#include <csignal>
#include <cstdio>
#include <iostream>
#include <optional>
#include <string>
#include <variant>

#include "dla/cmdline/parser.hpp"
#include "dla/cmdline/subcommands.hpp"
#include "dla/memory/allocation_failure.hpp"
#include "tools/box_count.hpp"
#include "tools/command_line.hpp"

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

  auto parsed = tools::parse_tools_cli(dla::cmdline::args_of(argc, argv));
  if (auto* exit = std::get_if<dla::cmdline::Exit>(&parsed)) return dla::cmdline::finish(*exit);
  const tools::ToolsCli& args = std::get<tools::ToolsCli>(parsed);

  // The echo names the place and expression it has always named, so that
  // scripts reading standard error keep working: it is a fixed text.
  const std::string echo = "[src/tools_cli:43] &args = " + tools::pretty(args) + "\n";
  std::fwrite(echo.data(), 1, echo.size(), stderr);

  // The run of each subcommand; its error's message is the failure report.
  const dla::expected<void> ran =
      std::visit(dla::cmdline::handlers{
                     [](const tools::ToolsCli::Render&) -> dla::expected<void> {
                       return {};  // render only echoes its command line
                     },
                     [](const tools::ToolsCli::BoxCount& b) -> dla::expected<void> {
                       return tools::box_count(b.cli, std::cerr);
                     },
                 },
                 args.command);
  if (!ran) {
    std::fflush(stdout);
    std::fprintf(stderr, "%s\n", ran.error().message.c_str());
    return 101;
  }
  return 0;
}
