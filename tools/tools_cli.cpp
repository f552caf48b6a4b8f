// The entry of `tools`: parses the command line, echoes the parsed command on
// standard error and runs the subcommand.
#include "tools_cli.hpp"

#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "cmdline/command.hpp"
#include "cmdline/debug_format.hpp"
#include "cmdline/parser.hpp"
#include "tools/boxcount.hpp"

namespace tools {

namespace {

constexpr const char* kFullDataJson = "full-data-json";
constexpr const char* kPositions = "positions";

cmdline::Command command() {
  using cmdline::Arg;
  using cmdline::Command;
  return Command{
      .name = "arborix",
      .subcommands =
          {
              Command{.name = "render"},
              Command{.name = "box-count",
                      .args =
                          {
                              // Possible values in the order OutputFormat declares them.
                              Arg{.id = "format",
                                  .value_name = "FORMAT",
                                  .type = cmdline::ValueType::OneOf,
                                  .short_name = 'f',
                                  .long_name = "format",
                                  .default_value = kPositions,
                                  .possible_values = {kFullDataJson, kPositions}},
                              Arg{.id = "path", .value_name = "PATH"},
                              Arg{.id = "output", .value_name = "OUTPUT"},
                          }},
          },
  };
}

std::variant<ToolsCli, cmdline::Exit> parse_tools_cli(const std::vector<std::string>& argv) {
  cmdline::Outcome outcome = cmdline::parse(command(), argv);
  if (auto* exit = std::get_if<cmdline::Exit>(&outcome)) return *exit;
  const cmdline::Matches& top = std::get<cmdline::Matches>(outcome);
  if (top.subcommand_name == "render") return ToolsCli{ToolsCli::Render{}};
  const cmdline::Matches& m = top.subcommand.at(0);
  BoxCountCli cli;
  cli.format = m.get<std::string>("format") == kFullDataJson ? OutputFormat::FullDataJson
                                                             : OutputFormat::Positions;
  cli.path = std::filesystem::path(m.get<std::string>("path"));
  cli.output = std::filesystem::path(m.get<std::string>("output"));
  return ToolsCli{ToolsCli::BoxCount{cli}};
}

const char* name_of(OutputFormat format) {
  return format == OutputFormat::FullDataJson ? "FullDataJson" : "Positions";
}

}  // namespace

std::string pretty(const ToolsCli& cli) {
  if (std::holds_alternative<ToolsCli::Render>(cli.command)) return "Render(\n    RenderCli,\n)";
  const BoxCountCli& b = std::get<ToolsCli::BoxCount>(cli.command).cli;
  std::string out = "BoxCount(\n    BoxCountCli {\n";
  out += "        format: ";
  out += name_of(b.format);
  out += ",\n        path: " + cmdline::debug_quoted(b.path.native());
  out += ",\n        output: " + cmdline::debug_quoted(b.output.native());
  out += ",\n    },\n)";
  return out;
}

}  // namespace tools

int main(int argc, char** argv) {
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
