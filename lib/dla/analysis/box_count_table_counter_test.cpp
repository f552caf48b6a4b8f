// Both ways of counting boxes against a straightforward count (one pair of
// divisions and one set insertion per point) on random point sets of several
// shapes, for every n of a run.
#include "dla/analysis/box_count_table_counter.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <ostream>
#include <random>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace dla::analysis {
namespace {

using lattice::square_point;

// The definition, written out plainly and independently of the counter.
std::int32_t reference_index(double q) {
  if (q != q) return 0;
  if (q > 2147483647.0) return 2147483647;
  if (q < -2147483648.0) return -2147483647 - 1;
  return static_cast<std::int32_t>(std::trunc(q));
}

box_count_row reference_count(const std::vector<square_point>& points, std::uint32_t n) {
  std::int64_t min_x = points[0].x, max_x = points[0].x, min_y = points[0].y;
  for (const square_point& p : points) {
    min_x = std::min<std::int64_t>(min_x, p.x);
    max_x = std::max<std::int64_t>(max_x, p.x);
    min_y = std::min<std::int64_t>(min_y, p.y);
  }
  const double w = static_cast<double>(max_x - min_x) / static_cast<double>(n);
  std::set<std::pair<std::int32_t, std::int32_t>> boxes;
  for (const square_point& p : points) {
    boxes.emplace(reference_index(static_cast<double>(p.x - min_x) / w),
                  reference_index(static_cast<double>(p.y - min_y) / w));
  }
  return box_count_row{w, boxes.size()};
}

struct Shape {
  std::string name;
  int n_points;
  // Coordinates are drawn uniformly from [x_lo, x_hi] × [y_lo, y_hi].
  std::int32_t x_lo, x_hi, y_lo, y_hi;

  friend void PrintTo(const Shape& shape, std::ostream* os) { *os << shape.name; }
};

class BoxCounterMatchesReference : public testing::TestWithParam<Shape> {};

std::vector<square_point> random_points(const Shape& shape, std::uint32_t seed) {
  std::mt19937_64 rng(seed);
  std::uniform_int_distribution<std::int32_t> x(shape.x_lo, shape.x_hi);
  std::uniform_int_distribution<std::int32_t> y(shape.y_lo, shape.y_hi);
  std::vector<square_point> points(static_cast<std::size_t>(shape.n_points));
  for (square_point& p : points) p = square_point{x(rng), y(rng)};
  return points;
}

TEST_P(BoxCounterMatchesReference, EveryMethodEveryPass) {
  const Shape& shape = GetParam();
  for (std::uint32_t seed = 1; seed <= 4; ++seed) {
    const std::vector<square_point> points = random_points(shape, seed);
    auto per_cell = TableCounter::prepare(points, CountMethod::PerCell);
    auto bits = TableCounter::prepare(points, CountMethod::BitRows);
    auto automatic = TableCounter::prepare(points, CountMethod::Automatic);
    ASSERT_TRUE(per_cell && bits && automatic);
    for (std::uint32_t n = 1; n <= kPasses; ++n) {
      const box_count_row expected = reference_count(points, n);
      const box_count_row a = per_cell->count(n);
      const box_count_row b = bits->count(n);
      const box_count_row c = automatic->count(n);
      ASSERT_EQ(a.n_occupied, expected.n_occupied) << "per cell, seed " << seed << ", n " << n;
      ASSERT_EQ(b.n_occupied, expected.n_occupied) << "bit rows, seed " << seed << ", n " << n;
      ASSERT_EQ(c.n_occupied, expected.n_occupied) << "automatic, seed " << seed << ", n " << n;
      // The side must be the very same double, sign of zero included.
      ASSERT_EQ(std::signbit(a.w), std::signbit(expected.w));
      ASSERT_EQ(a.w, expected.w);
      ASSERT_EQ(b.w, expected.w);
      ASSERT_EQ(c.w, expected.w);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    Shapes, BoxCounterMatchesReference,
    testing::Values(
        // Dense blobs, where most lattice cells are occupied.
        Shape{"DenseBlob", 400, -12, 12, -9, 9}, Shape{"SmallerThanPasses", 300, 0, 60, 0, 45},
        // Columns of many x ranks and rows across several bitmap words.
        Shape{"DenseSquare", 3000, -60, 60, -60, 60}, Shape{"DenseWide", 3000, 0, 700, 0, 90},
        // Extents around the number of passes, where columns split unevenly.
        Shape{"AroundPasses", 300, 100, 600, -250, 250},
        // Many repeated cells.
        Shape{"Duplicates", 300, 0, 3, 0, 3},
        // Vertical extent far beyond the horizontal: rows saturate at 2^31 − 1.
        Shape{"TallSaturating", 200, 0, 1, -2000000000, 2000000000},
        Shape{"Tall", 200, -3, 3, 0, 100000},
        // Every x the same: w = 0, rows NaN (0) or +inf (2^31 − 1).
        Shape{"OneColumn", 100, 7, 7, -50, 50}, Shape{"OneColumnOneRow", 10, -5, -5, 3, 3},
        Shape{"OneRow", 100, -1000, 1000, 4, 4},
        // Few points over huge extents, including the whole 32-bit range.
        Shape{"Sparse", 200, -1000000, 1000000, -1000000, 1000000},
        Shape{"WholeRange", 200, -2147483647 - 1, 2147483647, -2147483647 - 1, 2147483647},
        Shape{"TwoPoints", 2, -100, 100, -100, 100}),
    [](const testing::TestParamInfo<Shape>& info) { return info.param.name; });

// An aggregate-like input (dense, roughly square) is counted through the
// bitmap, and a few points over a huge extent walk their cells, so the
// comparisons above exercise both choices of the automatic method.
TEST(BoxCounterChoice, TableForDenseInputsCellsForSparseOnes) {
  std::vector<square_point> dense;
  for (std::int32_t x = 0; x < 200; ++x) {
    for (std::int32_t y = 0; y < 200; y += 2) dense.push_back(square_point{x, y});
  }
  auto counter = TableCounter::prepare(dense);
  ASSERT_TRUE(counter);
  EXPECT_TRUE(counter->has_bitmap());
  counter->count(1);
  EXPECT_EQ(counter->last_method(), CountMethod::BitRows);

  const std::vector<square_point> sparse =
      random_points(Shape{"Sparse", 1000, -1000000000, 1000000000, -1000000000, 1000000000}, 9);
  auto sparse_counter = TableCounter::prepare(sparse);
  ASSERT_TRUE(sparse_counter);
  EXPECT_FALSE(sparse_counter->has_bitmap());
}

TEST(TableCounter, NeedsTwoPoints) {
  const std::vector<square_point> none;
  const std::vector<square_point> one{{3, 4}};
  for (CountMethod m : {CountMethod::Automatic, CountMethod::PerCell, CountMethod::BitRows}) {
    EXPECT_FALSE(TableCounter::prepare(none, m));
    EXPECT_FALSE(TableCounter::prepare(one, m));
  }
}

}  // namespace
}  // namespace dla::analysis
