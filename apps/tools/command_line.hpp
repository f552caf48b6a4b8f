// The command line of `tools`: each subcommand declared once as a record with
// its word, its arguments and its conversion from the parsed values (see
// dla/cmdline/subcommands.hpp); the parse into a `ToolsCli`; and the
// structural form the entry echoes.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "dla/cmdline/parser.hpp"
#include "dla/cmdline/subcommands.hpp"
#include "dla/io/input_format.hpp"

namespace tools {

// Arguments of the box-count run.
struct BoxCountCli {
  dla::io::input_format format = dla::io::input_format::Positions;
  std::filesystem::path path;
  std::filesystem::path output;
};

// "render" takes no arguments.
struct RenderCli {};

// The subcommand given, with its arguments.
struct ToolsCli {
  struct Render {
    static constexpr std::string_view name = "render";
    static dla::cmdline::Command command();
    static Render from(const dla::cmdline::Matches& m);
    // "Render(\n    RenderCli,\n)"
    std::string pretty() const;

    RenderCli cli;
  };
  struct BoxCount {
    static constexpr std::string_view name = "box-count";
    static dla::cmdline::Command command();
    static BoxCount from(const dla::cmdline::Matches& m);
    // "BoxCount(\n    BoxCountCli {\n        format: Positions,\n" ... ",\n    },\n)"
    std::string pretty() const;

    BoxCountCli cli;
  };
  using Subcommands = dla::cmdline::subcommands<Render, BoxCount>;

  Subcommands::parsed command;
};

// The structural form of the diagnostic echo, one item per line:
// "Render(\n    RenderCli,\n)" and so on. No final line feed.
std::string pretty(const ToolsCli& cli);

// The parse of an argument vector (argv[0] first, as the process received it)
// into a `ToolsCli`, or the help screen or error report the parser produced.
std::variant<ToolsCli, dla::cmdline::Exit> parse_tools_cli(const std::vector<std::string>& argv);

}  // namespace tools
