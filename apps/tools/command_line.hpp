// The command line of `tools`: the parsed record (one subcommand with its
// arguments), its parse and the structural form the entry echoes.
#pragma once

#include <filesystem>
#include <string>
#include <variant>
#include <vector>

#include "dla/cmdline/parser.hpp"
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
    RenderCli cli;
  };
  struct BoxCount {
    BoxCountCli cli;
  };
  std::variant<Render, BoxCount> command;
};

// The structural form of the diagnostic echo, one item per line:
// "Render(\n    RenderCli,\n)" and so on. No final line feed.
std::string pretty(const ToolsCli& cli);

// The parse of an argument vector (argv[0] first, as the process received it)
// into a `ToolsCli`, or the help screen or error report the parser produced.
std::variant<ToolsCli, dla::cmdline::Exit> parse_tools_cli(const std::vector<std::string>& argv);

}  // namespace tools
