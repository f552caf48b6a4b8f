// The command line of `tools` as the parser sees it: each subcommand's
// arguments and conversion, the parse into a `ToolsCli`, and the structural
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

const char* name_of(input_format format) {
  return format == input_format::FullDataJson ? "FullDataJson" : "Positions";
}

}  // namespace

dla::cmdline::Command ToolsCli::Render::command() {
  return dla::cmdline::Command{.name = std::string(name)};
}

ToolsCli::Render ToolsCli::Render::from(const dla::cmdline::Matches&) {
  return Render{};
}

std::string ToolsCli::Render::pretty() const {
  return "Render(\n    RenderCli,\n)";
}

dla::cmdline::Command ToolsCli::BoxCount::command() {
  using dla::cmdline::Arg;
  return dla::cmdline::Command{
      .name = std::string(name),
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
          },
  };
}

ToolsCli::BoxCount ToolsCli::BoxCount::from(const dla::cmdline::Matches& m) {
  BoxCountCli cli;
  cli.format = m.get<std::string>("format") == kFullDataJson ? input_format::FullDataJson
                                                             : input_format::Positions;
  cli.path = std::filesystem::path(m.get<std::string>("path"));
  cli.output = std::filesystem::path(m.get<std::string>("output"));
  return BoxCount{cli};
}

std::string ToolsCli::BoxCount::pretty() const {
  std::string out = "BoxCount(\n    BoxCountCli {\n";
  out += "        format: ";
  out += name_of(cli.format);
  out += ",\n        path: " + dla::cmdline::debug_quoted(cli.path.native());
  out += ",\n        output: " + dla::cmdline::debug_quoted(cli.output.native());
  out += ",\n    },\n)";
  return out;
}

std::variant<ToolsCli, dla::cmdline::Exit> parse_tools_cli(const std::vector<std::string>& argv) {
  auto parsed = ToolsCli::Subcommands::parse("arborix", argv);
  if (auto* exit = std::get_if<dla::cmdline::Exit>(&parsed)) return std::move(*exit);
  return ToolsCli{std::get<ToolsCli::Subcommands::parsed>(std::move(parsed))};
}

std::string pretty(const ToolsCli& cli) {
  return std::visit([](const auto& command) { return command.pretty(); }, cli.command);
}

}  // namespace tools
