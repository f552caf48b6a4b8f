// The parsed command line of `tools`: one subcommand with its arguments.
#pragma once

#include <filesystem>
#include <string>
#include <variant>

#include "cli/cli.hpp"

namespace tools {

// Arguments of the box-count run.
struct BoxCountCli {
  OutputFormat format = OutputFormat::Positions;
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

}  // namespace tools
