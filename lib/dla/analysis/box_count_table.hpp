// The box-count table of an aggregate, as a pure function of its points: for
// n = 1 … 499 a grid of square boxes of side (max x − min x) / n is laid over
// the points, anchored at their lower-left corner, and the boxes that hold a
// point are counted. The counting itself is BoxCounter's (box_counter.hpp).
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "dla/error/expected.hpp"
#include "dla/lattice/square_point.hpp"

namespace dla::analysis {

// Number of passes of a table: n = 1 … 499 boxes across the horizontal extent.
inline constexpr std::uint32_t kPasses = 499;

// One row of the box-count table, and the result of one pass.
struct FDRow {
  double w = 0.0;                // side of a box, in lattice units
  std::uint64_t n_occupied = 0;  // boxes of side w that hold at least one point

  friend bool operator==(const FDRow&, const FDRow&) = default;
};

// Box side w and occupied box count for n boxes across the horizontal extent
// (n >= 1). nullopt when there are fewer than two points: no bounding box.
std::optional<FDRow> box_count_2d(std::span<const lattice::square_point> points, std::uint32_t n);

// The rows of passes n = 1 … kPasses, in that order, that count fewer boxes
// than there are points (a pass with a box per point says nothing about the
// aggregate's shape). The error "Cannot determine bounding box" when there
// are fewer than two points.
expected<std::vector<FDRow>> box_count_table(std::span<const lattice::square_point> points);

}  // namespace dla::analysis
