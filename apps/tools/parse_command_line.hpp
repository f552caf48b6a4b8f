// The command line of `tools`: the parse of an argument vector into a
// `ToolsCli`, or the help screen or error report the parser produced.
#pragma once

#include <string>
#include <variant>
#include <vector>

#include "cmdline/parser.hpp"
#include "tools_cli.hpp"

namespace tools {

// argv[0] first, as the process received it.
std::variant<ToolsCli, cmdline::Exit> parse_tools_cli(const std::vector<std::string>& argv);

}  // namespace tools
