// The command line of `tools` as the parser sees it: the description of its
// subcommands and arguments, the parse into a `ToolsCli`, and the structural
// form of the parsed command that the entry echoes. Kept apart from the entry
// so the fuzz target of the command line calls the very same code.
#include "tools/command_line.hpp"

#include <filesystem>
#include <string>
#include <vector>

#include "dla/cmdline/command.hpp"
#include "dla/cmdline/debug_format.hpp"

namespace tools {

using dla::io::input_format;

namespace {

constexpr const char* kFullDataJson = "full-data-json";
constexpr const char* kPositions = "positions";

dla::cmdline::Command command() {
  using dla::cmdline::Arg;
  using dla::cmdline::Command;
  return Command{
      .name = "arborix",
      .subcommands =
          {
              Command{.name = "render"},
              Command{.name = "box-count",
                      .args =
                          {
                              // Possible values in the order input_format declares them.
                              Arg{.id = "format",
                                  .value_name = "FORMAT",
                                  .type = dla::cmdline::ValueType::OneOf,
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

const char* name_of(input_format format) {
  return format == input_format::FullDataJson ? "FullDataJson" : "Positions";
}

}  // namespace

std::variant<ToolsCli, dla::cmdline::Exit> parse_tools_cli(const std::vector<std::string>& argv) {
  dla::cmdline::Outcome outcome = dla::cmdline::parse(command(), argv);
  if (auto* exit = std::get_if<dla::cmdline::Exit>(&outcome)) return *exit;
  const dla::cmdline::Matches& top = std::get<dla::cmdline::Matches>(outcome);
  if (top.subcommand_name == "render") return ToolsCli{ToolsCli::Render{}};
  const dla::cmdline::Matches& m = top.subcommand.at(0);
  BoxCountCli cli;
  cli.format = m.get<std::string>("format") == kFullDataJson ? input_format::FullDataJson
                                                             : input_format::Positions;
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
  out += ",\n        path: " + dla::cmdline::debug_quoted(b.path.native());
  out += ",\n        output: " + dla::cmdline::debug_quoted(b.output.native());
  out += ",\n    },\n)";
  return out;
}

}  // namespace tools
