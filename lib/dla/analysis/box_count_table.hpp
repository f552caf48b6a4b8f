// Box counting: the `box-count` subcommand of `tools`. For n = 1 … 499 it lays a
// grid of square boxes of side (max x − min x) / n over the aggregate, anchored at
// its lower-left corner, counts the boxes that hold a point and writes one row of
// the box-count table per side. Called by the entry of `tools` (tools_cli).
#pragma once

#include <array>
#include <cstdint>
#include <iosfwd>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "csvrecord/csv_record.hpp"
#include "system/spaces/square_grid.hpp"
#include "tools_cli.hpp"

namespace tools::boxcount {

// Number of passes of a run: n = 1 … 499 boxes across the horizontal extent.
inline constexpr std::uint32_t kPasses = 499;

// One row of the box-count table, and the result of one pass.
struct FDRow {
  double w = 0.0;                // side of a box, in lattice units
  std::uint64_t n_occupied = 0;  // boxes of side w that hold at least one point

  // The CsvRecord role: the table's header and this row's fields.
  static constexpr std::array<std::string_view, 2> field_names() { return {"w", "n_occupied"}; }
  std::array<csvrecord::FieldValue, 2> field_values() const { return {w, n_occupied}; }

  friend bool operator==(const FDRow&, const FDRow&) = default;
};

// Box side w and occupied box count for n boxes across the horizontal extent
// (n >= 1). nullopt when there are fewer than two points: no bounding box.
std::optional<FDRow> box_count_2d(std::span<const Grid2D> points, std::uint32_t n);

// The box-count run: reads `cli.path` as `cli.format`, echoes the number of
// points on `diagnostics` (standard error in the program), writes the table to
// `cli.output`. Returns nullopt on success, else the one-line failure report
// (no line feed) for the program's entry to print; it then exits with status 101.
std::optional<std::string> main(const BoxCountCli& cli, std::ostream& diagnostics);
std::optional<std::string> main(const BoxCountCli& cli);  // diagnostics on std::cerr

}  // namespace tools::boxcount
