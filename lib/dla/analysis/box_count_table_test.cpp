// box_count_2d on inputs whose exact double-precision outcome is known, and
// the box-count run from a positions file to the table.
#include "tools/boxcount.hpp"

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

#include "run_program.hpp"

namespace tools::boxcount {
namespace {

struct Case {
  std::string name;
  std::vector<Grid2D> points;
  std::uint32_t n;
  FDRow expected;

  friend void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }
};

class BoxCount2D : public testing::TestWithParam<Case> {};

TEST_P(BoxCount2D, ExactSideAndCount) {
  const Case& c = GetParam();
  const std::optional<FDRow> got = box_count_2d(c.points, c.n);
  ASSERT_TRUE(got);
  EXPECT_EQ(got->w, c.expected.w);
  EXPECT_FALSE(std::signbit(got->w));
  EXPECT_EQ(got->n_occupied, c.expected.n_occupied);
}

const std::vector<Grid2D> kLine{{0, 0}, {1, 0}, {2, 0}, {3, 0}, {4, 0}};
const std::vector<Grid2D> kOneX{{5, 0}, {5, 3}, {5, 7}};
// Two points far up in one column: their rows saturate to 2^31 − 1 as soon as
// y / w exceeds it, and merge into one box.
const std::vector<Grid2D> kTall{{0, 0}, {1, 0}, {0, 2000000000}, {0, 2100000000}};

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
  EXPECT_FALSE(box_count_2d(std::vector<Grid2D>{}, 1));
  EXPECT_FALSE(box_count_2d(std::vector<Grid2D>{{1, 2}}, 1));
}

// The run on a positions file: the echo, the table's bytes, the report.
struct RunCase {
  std::string name;
  std::string positions;  // content of the input file
  std::string table;      // expected content of the output file
  std::optional<std::string> report;

  friend void PrintTo(const RunCase& c, std::ostream* os) { *os << c.name; }
};

class BoxCountRun : public testing::TestWithParam<RunCase> {};

std::string repeated(const std::string& line, int times) {
  std::string out;
  for (int i = 0; i < times; ++i) out += line;
  return out;
}

TEST_P(BoxCountRun, WritesTheTable) {
  const RunCase& c = GetParam();
  testsupport::TempDir dir;
  testsupport::write_file(dir / "in.csv", c.positions);
  testsupport::write_file(dir / "fd.csv", "stale content");
  const BoxCountCli cli{OutputFormat::Positions, dir / "in.csv", dir / "fd.csv"};
  std::ostringstream diagnostics;
  EXPECT_EQ(main(cli, diagnostics), c.report);
  const std::size_t n_points = std::count(c.positions.begin(), c.positions.end(), '\n') - 1;
  EXPECT_EQ(diagnostics.str(),
            "[src/tools/boxcount:122] particles.len() = " + std::to_string(n_points) + "\n");
  EXPECT_EQ(testsupport::read_file(dir / "fd.csv"), c.table);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, BoxCountRun,
    testing::Values(RunCase{"WorkedExample", "x,y\n0,0\n1,0\n2,0\n3,0\n4,0\n",
                            "w,n_occupied\n4.0,2\n2.0,3\n1.3333333333333333,4\n", std::nullopt},
                    // Every pass has a box per point: no row, so no header either.
                    RunCase{"NothingBelowThePointCount", "x,y\n0,0\n2,0\n0,5\n", "", std::nullopt},
                    // w = 0 in every pass: 499 identical rows under one header.
                    RunCase{"AllOnOneX", "x,y\n5,0\n5,3\n5,7\n",
                            "w,n_occupied\n" + repeated("0.0,2\n", 499), std::nullopt},
                    // Only duplicates: w = 0 and one box in every pass.
                    RunCase{"Duplicates", "x,y\n0,0\n0,0\n",
                            "w,n_occupied\n" + repeated("0.0,1\n", 499), std::nullopt},
                    RunCase{"NoPoints", "x,y\n", "", "Cannot determine bounding box"},
                    RunCase{"OnePoint", "x,y\n3,4\n", "", "Cannot determine bounding box"}),
    [](const testing::TestParamInfo<RunCase>& info) { return info.param.name; });

TEST(BoxCountRunTable, RepeatedPointMakesEveryPassWrite) {
  // Two of the three points share a cell, so no pass counts three boxes.
  testsupport::TempDir dir;
  testsupport::write_file(dir / "in.csv", "x,y\n0,0\n0,0\n10,0\n");
  std::ostringstream diagnostics;
  ASSERT_EQ(main(BoxCountCli{OutputFormat::Positions, dir / "in.csv", dir / "fd.csv"}, diagnostics),
            std::nullopt);
  const std::optional<std::string> table = testsupport::read_file(dir / "fd.csv");
  ASSERT_TRUE(table);
  EXPECT_EQ(std::count(table->begin(), table->end(), '\n'), 500);
  EXPECT_TRUE(table->starts_with("w,n_occupied\n10.0,2\n5.0,2\n"));
  EXPECT_TRUE(table->ends_with("\n0.02004008016032064,2\n"));
}

TEST(BoxCountRunFailure, OutputInAMissingFolder) {
  testsupport::TempDir dir;
  testsupport::write_file(dir / "in.csv", "x,y\n0,0\n1,0\n");
  std::ostringstream diagnostics;
  EXPECT_EQ(main(BoxCountCli{OutputFormat::Positions, dir / "in.csv", dir / "no" / "fd.csv"},
                 diagnostics),
            "Unable to create csv: No such file or directory (os error 2, kind NotFound)");
  EXPECT_EQ(diagnostics.str(), "[src/tools/boxcount:122] particles.len() = 2\n");
}

TEST(BoxCountRunFailure, UnreadableInputTouchesNoOutput) {
  testsupport::TempDir dir;
  std::ostringstream diagnostics;
  const std::optional<std::string> report =
      main(BoxCountCli{OutputFormat::Positions, dir / "missing.csv", dir / "fd.csv"}, diagnostics);
  ASSERT_TRUE(report);
  EXPECT_TRUE(report->starts_with("Failed to read positions csv: ")) << *report;
  EXPECT_EQ(diagnostics.str(), "");
  EXPECT_FALSE(std::filesystem::exists(dir / "fd.csv"));
}

}  // namespace
}  // namespace tools::boxcount
