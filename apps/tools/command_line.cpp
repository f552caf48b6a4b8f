// The command line of `tools` as the parser sees it: the description of its
// subcommands and arguments, the parse into a `ToolsCli`, and the structural
// form of the parsed command that the entry echoes. Kept apart from the entry
// so the fuzz target of the command line calls the very same code.
#include "cli/command_line.hpp"

#include <filesystem>
#include <string>
#include <vector>

#include "cmdline/command.hpp"
#include "cmdline/debug_format.hpp"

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

const char* name_of(OutputFormat format) {
  return format == OutputFormat::FullDataJson ? "FullDataJson" : "Positions";
}

}  // namespace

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
