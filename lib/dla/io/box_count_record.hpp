// The CsvRecord role of a box-count table row, "w,n_occupied": the one row
// type of every box-count table file (`tools box-count`, `dla grow`), so that
// both write the same bytes through the same CSV writer.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "dla/io/csv_record.hpp"

namespace dla::io {

struct box_count_record {
  double w = 0.0;                // side of a box, in lattice units
  std::uint64_t n_occupied = 0;  // boxes of side w that hold a point

  static constexpr std::array<std::string_view, 2> field_names() { return {"w", "n_occupied"}; }
  std::array<FieldValue, 2> field_values() const { return {w, n_occupied}; }
};

}  // namespace dla::io
