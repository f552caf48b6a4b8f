// box_count_2d on inputs whose exact double-precision outcome is known, and
// the table of a whole run of passes.
#include "dla/analysis/box_count_table.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

namespace dla::analysis {
namespace {

using lattice::square_point;

struct Case {
  std::string name;
  std::vector<square_point> points;
  std::uint32_t n;
  box_count_row expected;

  friend void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }
};

class BoxCount2D : public testing::TestWithParam<Case> {};

TEST_P(BoxCount2D, ExactSideAndCount) {
  const Case& c = GetParam();
  const std::optional<box_count_row> got = box_count_2d(c.points, c.n);
  ASSERT_TRUE(got);
  EXPECT_EQ(got->w, c.expected.w);
  EXPECT_FALSE(std::signbit(got->w));
  EXPECT_EQ(got->n_occupied, c.expected.n_occupied);
}

const std::vector<square_point> kLine{{0, 0}, {1, 0}, {2, 0}, {3, 0}, {4, 0}};
const std::vector<square_point> kOneX{{5, 0}, {5, 3}, {5, 7}};
// Two points far up in one column: their rows saturate to 2^31 − 1 as soon as
// y / w exceeds it, and merge into one box.
const std::vector<square_point> kTall{{0, 0}, {1, 0}, {0, 2000000000}, {0, 2100000000}};

INSTANTIATE_TEST_SUITE_P(
    Cases, BoxCount2D,
    testing::Values(
        // Five points on a line: the points at max x open column n when the
        // quotient is exactly n.
        Case{"LineN1", kLine, 1, {4.0, 2}}, Case{"LineN2", kLine, 2, {2.0, 3}},
        Case{"LineN3", kLine, 3, {4.0 / 3.0, 4}}, Case{"LineN4", kLine, 4, {1.0, 5}},
        Case{"LineN499", kLine, 499, {4.0 / 499.0, 5}},
        // Extent 9, n = 7: 9 / w is 6.999999999999999, so x = 9 shares
        // column 6 with x = 8.
        Case{"Extent9N7", {{0, 0}, {8, 0}, {9, 0}}, 7, {9.0 / 7.0, 2}},
        // Extent 4, n = 3: 4 / w is exactly 3, so x = 4 is alone in column 3.
        Case{"Extent4N3", {{0, 0}, {3, 0}, {4, 0}}, 3, {4.0 / 3.0, 3}},
        // The side comes from the horizontal extent alone.
        Case{"TallerThanWide", {{0, 0}, {2, 0}, {0, 5}}, 1, {2.0, 3}},
        // Every x the same: w = 0; min y gives NaN (row 0), the others +inf
        // (row 2^31 − 1).
        Case{"OneXN1", kOneX, 1, {0.0, 2}}, Case{"OneXN499", kOneX, 499, {0.0, 2}},
        Case{"OneXAtMinY", {{5, 3}, {5, 3}}, 17, {0.0, 1}},
        Case{"Duplicates", {{0, 0}, {0, 0}, {1, 1}}, 1, {1.0, 2}},
        Case{"TallN1", kTall, 1, {1.0, 4}}, Case{"TallN2", kTall, 2, {0.5, 3}},
        Case{"NegativeCoordinates", {{-7, -7}, {-5, -6}, {-3, 9}}, 2, {2.0, 3}},
        // Extents beyond 32 bits are measured exactly, not wrapped.
        Case{"WholeRange", {{-2147483647 - 1, 0}, {2147483647, 0}}, 1, {4294967295.0, 2}}),
    [](const testing::TestParamInfo<Case>& info) { return info.param.name; });

TEST(BoxCount2DFailure, FewerThanTwoPointsHaveNoBoundingBox) {
  EXPECT_FALSE(box_count_2d(std::vector<square_point>{}, 1));
  EXPECT_FALSE(box_count_2d(std::vector<square_point>{{1, 2}}, 1));
}

// The table keeps, in pass order, exactly the passes that count fewer boxes
// than there are points.
TEST(BoxCountTable, KeepsThePassesBelowThePointCount) {
  const std::vector<square_point> line{{0, 0}, {1, 0}, {2, 0}, {3, 0}, {4, 0}};
  const auto rows = box_count_table(line);
  ASSERT_TRUE(rows);
  EXPECT_EQ(*rows, (std::vector<box_count_row>{{4.0, 2}, {2.0, 3}, {4.0 / 3.0, 4}}));

  // Every pass has a box per point: no row at all.
  const auto none = box_count_table(std::vector<square_point>{{0, 0}, {2, 0}, {0, 5}});
  ASSERT_TRUE(none);
  EXPECT_TRUE(none->empty());

  // w = 0 in every pass: one row per pass.
  const auto one_x = box_count_table(std::vector<square_point>{{5, 0}, {5, 3}, {5, 7}});
  ASSERT_TRUE(one_x);
  EXPECT_EQ(one_x->size(), kPasses);
  EXPECT_EQ(one_x->back(), (box_count_row{0.0, 2}));
}

TEST(BoxCountTable, FewerThanTwoPointsHaveNoBoundingBox) {
  for (const auto& points : {std::vector<square_point>{}, std::vector<square_point>{{3, 4}}}) {
    const auto rows = box_count_table(points);
    ASSERT_FALSE(rows);
    EXPECT_EQ(rows.error().message, "Cannot determine bounding box");
  }
}

}  // namespace
}  // namespace dla::analysis
