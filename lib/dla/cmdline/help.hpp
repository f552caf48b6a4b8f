// Usage lines and help screens generated from a command's description.
#pragma once

#include <string>

#include "dla/cmdline/command.hpp"

namespace dla::cmdline {

// "model [OPTIONS] <SEED> ..." without the "Usage: " heading. `path` is the
// name the command is reached by: the invoked name, then subcommand words.
std::string usage(const Command& command, const std::string& path);

// The whole help screen, ending with a line feed.
std::string help_screen(const Command& command, const std::string& path);

// The help screen of the automatic "help" subcommand.
std::string help_subcommand_screen(const std::string& path);

// "<SEED>" for a positional, "--dim <DIM>" for an option.
std::string display(const Arg& arg);

inline constexpr const char* kHelpSubcommandAbout =
    "Print this message or the help of the given subcommand(s)";

}  // namespace dla::cmdline
