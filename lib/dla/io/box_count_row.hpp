// One row of a box-count table, "w,n_occupied": what a pass of the table
// counts, what every box-count table file holds (`tools box-count`, `dla
// grow`, both writing the same bytes through the same CSV writer in its
// CsvRecord role), and what reading such a file gives back.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "dla/io/csv_record.hpp"

namespace dla::io {

struct box_count_row {
  double w = 0.0;                // side of a box, in lattice units
  std::uint64_t n_occupied = 0;  // boxes of side w that hold a point

  friend bool operator==(const box_count_row&, const box_count_row&) = default;

  static constexpr std::array<std::string_view, 2> field_names() { return {"w", "n_occupied"}; }
  std::array<FieldValue, 2> field_values() const { return {w, n_occupied}; }
};

}  // namespace dla::io
