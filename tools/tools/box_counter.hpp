// BoxCounter: the points of an aggregate prepared once for all passes of a box
// count, so that a pass costs about the number of its boxes (or of the distinct
// occupied lattice cells) instead of two divisions and a hash-set insertion per
// point. Used by box_count_2d and the box-count run.
//
// Two facts make that possible without changing a single result:
//  - a point's column depends only on its x and its row only on its y, and both
//    are non-decreasing in the coordinate (a correctly rounded division by a
//    fixed w, then truncation and saturation, is monotone). So one pass can
//    divide each distinct coordinate once, with exactly the division the
//    definition uses, and find where each box column and row begins among them;
//  - a box is occupied exactly when the rectangle of lattice cells it covers
//    holds a point, which a summed-area table answers in O(1).
#pragma once

#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <span>
#include <vector>

#include "system/spaces/square_grid.hpp"
#include "tools/boxcount.hpp"

namespace tools::boxcount {

// Box side for n boxes across a horizontal extent: the extent and n are each
// converted to double and divided once (not the larger of the two extents).
inline double box_side(std::int64_t extent_x, std::uint32_t n) {
  return static_cast<double>(extent_x) / static_cast<double>(n);
}

// A quotient offset / w turned into a column or row: truncated toward zero and
// saturated to 32 bits. NaN, which 0 / 0 gives when every x is the same, is 0.
inline std::int32_t saturate_box_index(double q) {
  if (std::isnan(q)) return 0;
  if (q >= 2147483648.0) return std::numeric_limits<std::int32_t>::max();
  if (q <= -2147483649.0) return std::numeric_limits<std::int32_t>::min();
  return static_cast<std::int32_t>(q);
}

// Column (or row) of a point `offset` lattice units right of (above) the grid's
// origin: a double division by w, not a multiplication by its reciprocal.
inline std::int32_t box_index(std::int64_t offset, double w) {
  return saturate_box_index(static_cast<double>(offset) / w);
}

// How the boxes of a pass are counted; every way gives the same count.
enum class CountMethod {
  Automatic,   // the summed-area table when its estimated cost pays, then per pass the cheaper
  PerCell,     // walk the distinct occupied cells column by column, marking rows seen
  SummedArea,  // one summed-area-table query per box (table size unchecked: tests)
};

// Largest summed-area table Automatic builds, in entries of 4 bytes (256 MiB).
inline constexpr std::uint64_t kMaxSummedAreaEntries = std::uint64_t{1} << 26;

class BoxCounter {
 public:
  // nullopt when there are fewer than two points (no bounding box). `passes` is
  // how many passes (n = 1 … passes) the caller means to count; Automatic
  // weighs the table's building cost against them.
  static std::optional<BoxCounter> prepare(std::span<const Grid2D> points,
                                           CountMethod method = CountMethod::Automatic,
                                           std::uint32_t passes = kPasses);

  // w and the number of occupied boxes for n boxes across the horizontal extent.
  FDRow count(std::uint32_t n);

  bool has_summed_area() const { return !summed_area_.empty(); }
  // The method the last call of count used (PerCell or SummedArea).
  CountMethod last_method() const { return last_method_; }

 private:
  BoxCounter() = default;

  std::uint64_t count_per_cell(std::size_t n_columns, std::size_t n_rows);
  std::uint64_t count_summed_area(std::size_t n_columns, std::size_t n_rows) const;

  CountMethod method_ = CountMethod::Automatic;
  CountMethod last_method_ = CountMethod::PerCell;
  std::int64_t extent_x_ = 0;
  // Distinct offsets of the points from the grid's origin (x − min x, y − min y),
  // ascending; exact as doubles.
  std::vector<double> x_offsets_, y_offsets_;
  // The distinct occupied cells, by rank of x then rank of y: the cells of x
  // rank i are cell_y_[cell_start_[i] .. cell_start_[i + 1]), y ranks ascending.
  std::vector<std::uint32_t> cell_start_, cell_y_;
  // Entry (i, j), at i × (y ranks + 1) + j, counts the occupied cells of x rank
  // below i and y rank below j (modulo 2^32, exact for tables this small).
  std::vector<std::uint32_t> summed_area_;

  // Per pass: index of the first coordinate of each column and row (one past
  // the end last), the row of each y rank, and the last column seen per row.
  std::vector<std::uint32_t> column_starts_, row_starts_, row_of_y_, row_seen_;
};

}  // namespace tools::boxcount
