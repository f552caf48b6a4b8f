// The command line of `dla`: its subcommands, declared once in the list
// below (each a record in its own <name>_command.hpp/.cpp with its word, its
// arguments, its conversion from the parsed values and its run), and the
// parse of an argument vector into one of them.
//
// Adding a subcommand: write its record and run in one file pair, include
// its header here and add it to `subcommands`.
#pragma once

#include <string>
#include <variant>
#include <vector>

#include "dla/cmdline/parser.hpp"
#include "dla/cmdline/subcommands.hpp"
#include "dla/dimension_command.hpp"
#include "dla/grow_command.hpp"
#include "dla/harmonic_command.hpp"
#include "dla/image_command.hpp"
#include "dla/plot_command.hpp"
#include "dla/sweep_command.hpp"
#include "dla/view_command.hpp"

namespace dla::app {

using subcommands = dla::cmdline::subcommands<Grow, Sweep, Dimension, Harmonic, Image, View, Plot>;

// The subcommand given with its values, or the help screen, version or error
// report to show (argv[0] first, as the process received it).
std::variant<subcommands::parsed, dla::cmdline::Exit> parse_command_line(
    const std::vector<std::string>& argv);

}  // namespace dla::app
