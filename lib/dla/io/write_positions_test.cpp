// The columns of a positions file on each lattice, and write_positions'
// bytes for a short list of points. Whole runs written out are tested with
// the engine (dla_system_test) and the program (model's grow_test).
#include "dla/io/write_positions.hpp"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "run_program.hpp"

namespace dla::io {
namespace {

using lattice::nd_point;
using lattice::square_point;

TEST(PositionRowTest, SquareFieldsAreXThenY) {
  using Row = position_row<square_point>;
  EXPECT_EQ(Row::field_names()[0], "x");
  EXPECT_EQ(Row::field_names()[1], "y");
  EXPECT_EQ((Row{{-12, 7}}).field_values(),
            (std::array<FieldValue, 2>{std::int32_t{-12}, std::int32_t{7}}));
}

TEST(PositionRowTest, NDFieldNamesCountTheCoordinates) {
  const auto three = position_row<nd_point<3>>::field_names();
  EXPECT_EQ(three[0], "r0");
  EXPECT_EQ(three[1], "r1");
  EXPECT_EQ(three[2], "r2");
  const auto twelve = position_row<nd_point<12>>::field_names();
  EXPECT_EQ(twelve[9], "r9");
  EXPECT_EQ(twelve[10], "r10");
  EXPECT_EQ(twelve[11], "r11");
  EXPECT_EQ((position_row<nd_point<3>>{{{-1, 0, 7}}}).field_values(),
            (std::array<FieldValue, 3>{std::int32_t{-1}, std::int32_t{0}, std::int32_t{7}}));
}

TEST(WritePositionsTest, HeaderThenOneRowPerPointInOrder) {
  const testsupport::TempDir dir;
  const std::vector<square_point> square{{0, 0}, {-1, 0}, {-1, 1}};
  ASSERT_TRUE(write_positions(dir / "a.csv", std::span(square)).has_value());
  EXPECT_EQ(testsupport::read_file(dir / "a.csv"), "x,y\n0,0\n-1,0\n-1,1\n");
  const std::vector<nd_point<3>> cubic{{{0, 0, 0}}, {{0, 0, -1}}};
  ASSERT_TRUE(write_positions(dir / "b.csv", std::span(cubic)).has_value());
  EXPECT_EQ(testsupport::read_file(dir / "b.csv"), "r0,r1,r2\n0,0,0\n0,0,-1\n");
}

}  // namespace
}  // namespace dla::io
