// The box-count table of an aggregate, as a pure function of its points: for
// n = 1 … 499 a grid of square boxes of side (max x − min x) / n is laid over
// the points, anchored at their lower-left corner, and the boxes that hold a
// point are counted. The counting itself is TableCounter's (box_count_table_counter.hpp).
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "dla/error/expected.hpp"
#include "dla/io/box_count_row.hpp"
#include "dla/lattice/square_point.hpp"

namespace dla::analysis {

// Number of passes of a table: n = 1 … 499 boxes across the horizontal extent.
inline constexpr std::uint32_t kPasses = 499;

// One row of the box-count table, and the result of one pass.
using io::box_count_row;

// Box side w and occupied box count for n boxes across the horizontal extent
// (n >= 1). nullopt when there are fewer than two points: no bounding box.
std::optional<box_count_row> box_count_2d(std::span<const lattice::square_point> points,
                                          std::uint32_t n);

// The rows of passes n = 1 … kPasses, in that order, that count fewer boxes
// than there are points (a pass with a box per point says nothing about the
// aggregate's shape). The error "Cannot determine bounding box" when there
// are fewer than two points.
expected<std::vector<box_count_row>> box_count_table(std::span<const lattice::square_point> points);

}  // namespace dla::analysis
