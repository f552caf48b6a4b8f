// The `box-count` subcommand of `tools`: reads the stored aggregate, echoes
// the number of points, writes the box-count table (analysis'
// box_count_table) as CSV. The program's behaviour around the pure table:
// the echo, the file and the failure reports.
#pragma once

#include <array>
#include <iosfwd>
#include <string_view>

#include "dla/analysis/box_count_table.hpp"
#include "dla/error/expected.hpp"
#include "dla/io/csv_record.hpp"
#include "tools/command_line.hpp"

namespace tools {

// The CsvRecord role of a table row: the header "w,n_occupied" and its fields.
struct TableRow {
  dla::analysis::FDRow row;

  static constexpr std::array<std::string_view, 2> field_names() { return {"w", "n_occupied"}; }
  std::array<dla::io::FieldValue, 2> field_values() const { return {row.w, row.n_occupied}; }
};

// The box-count run: reads `cli.path` as `cli.format`, echoes the number of
// points on `diagnostics` (standard error in the program), writes the table to
// `cli.output`. The error's message is the one-line failure report (no line
// feed) for the program's entry to print; it then exits with status 101.
dla::expected<void> box_count(const BoxCountCli& cli, std::ostream& diagnostics);

}  // namespace tools
