// TableCounter: the points of an aggregate prepared once for all passes of a box
// count, so that a pass costs about the number of its boxes, or of the distinct
// occupied lattice cells, instead of two divisions and a hash-set insertion per
// point. Used by box_count_2d and the box-count run.
//
// Two facts make that possible without changing a single result:
//  - a point's column depends only on its x and its row only on its y, and both
//    are non-decreasing in the coordinate (a correctly rounded division by a
//    fixed w, then truncation and saturation, is monotone). So a pass divides
//    each distinct coordinate once, with exactly the division the definition
//    uses, and finds where each box column and box row begins among them;
//  - a box is occupied exactly when the lattice cells it covers hold a point.
//    With one bit per cell (over the distinct x and y coordinates), the OR of a
//    column's bit rows tells for each of its boxes, by a mask or two, whether
//    it is occupied: a pass costs its boxes plus a pass over the bitmap.
// Few points over a large bounding box instead walk their distinct cells; the
// cheaper of the two is chosen per pass from the counts of columns and rows.
#pragma once

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>
#include <span>
#include <vector>

#include "dla/analysis/box_count_table.hpp"
#include "dla/lattice/square_point.hpp"

namespace dla::analysis {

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
  Automatic,  // bit rows when the bounding box is small enough to pay, and per pass the cheaper
  PerCell,    // walk the distinct occupied cells column by column, marking the rows seen
  BitRows,    // OR each column's bit rows, then test each box's bits (size unchecked: tests)
};

// Largest occupancy bitmap Automatic builds, in 64-bit words (64 MiB); a
// second table of the same size holds the OR of every eight rows.
inline constexpr std::uint64_t kMaxBitmapWords = std::uint64_t{1} << 23;

class TableCounter {
 public:
  // nullopt when there are fewer than two points (no bounding box). `passes` is
  // how many passes (n = 1 … passes) the caller means to count; Automatic
  // weighs the bitmap's building cost against them.
  static std::optional<TableCounter> prepare(std::span<const lattice::square_point> points,
                                             CountMethod method = CountMethod::Automatic,
                                             std::uint32_t passes = kPasses);

  // w and the number of occupied boxes for n boxes across the horizontal extent.
  box_count_row count(std::uint32_t n);

  bool has_bitmap() const { return !bit_rows_.empty(); }
  // The method the last call of count used (PerCell or BitRows).
  CountMethod last_method() const { return last_method_; }

 private:
  TableCounter() = default;

  void build_bitmap();
  std::uint64_t count_per_cell(std::size_t n_columns, std::size_t n_rows);
  std::uint64_t count_bit_rows(std::size_t n_columns, std::size_t n_rows);

  CountMethod method_ = CountMethod::Automatic;
  CountMethod last_method_ = CountMethod::PerCell;
  std::int64_t extent_x_ = 0, extent_y_ = 0;
  // Distinct offsets of the points from the grid's origin (x − min x, y − min y),
  // ascending; exact as doubles. Their positions are the x and y ranks.
  std::vector<double> x_offsets_, y_offsets_;
  // The distinct occupied cells: those of x rank i have the y ranks
  // cell_y_[cell_start_[i] .. cell_start_[i + 1]), ascending.
  std::vector<std::uint32_t> cell_start_, cell_y_;

  // Bit j % 64 of word i × words_per_row_ + j / 64 is set when the cell (x rank
  // i, y rank j) is occupied; in bit_rows8_ when one of the cells (i … i + 7, j)
  // is (a column of eight or more x ranks ORs an eighth of the rows).
  std::size_t words_per_row_ = 0;
  std::vector<std::uint64_t> bit_rows_, bit_rows8_;

  // Per pass: index of the first x (y) rank of each column (row) and one past
  // the end last, the row of each y rank, the last column seen per row.
  std::vector<std::uint32_t> column_starts_, row_starts_, row_of_y_, row_seen_;
  // Per pass: where each row's bits lie (first word; mask in it, and mask in the
  // next word when the row crosses into it), and the OR of one column's rows
  // (with a zero word past the end).
  struct RowBits {
    std::uint32_t first_word = 0;
    std::uint32_t last_word = 0;
    std::uint64_t head = 0;
    std::uint64_t tail = 0;
  };
  std::vector<RowBits> row_bits_;
  std::vector<std::uint64_t> merged_;
};

}  // namespace dla::analysis
