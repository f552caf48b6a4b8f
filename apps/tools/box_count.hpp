// The `box-count` subcommand of `tools`: reads the stored aggregate, echoes
// the number of points, writes the box-count table (analysis'
// box_count_table) as CSV. The program's behaviour around the pure table:
// the echo, the file and the failure reports.
#pragma once

#include <iosfwd>

#include "dla/analysis/box_count_table.hpp"
#include "dla/error/expected.hpp"
#include "tools/command_line.hpp"

namespace tools {

// The box-count run: reads `cli.path` as `cli.format`, echoes the number of
// points on `diagnostics` (standard error in the program), writes the table to
// `cli.output`. The error's message is the one-line failure report (no line
// feed) for the program's entry to print; it then exits with status 101.
dla::expected<void> box_count(const BoxCountCli& cli, std::ostream& diagnostics);

}  // namespace tools
