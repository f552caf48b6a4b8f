// The box-count run of `tools` from a positions file to the table: the echo,
// the table's bytes and the failure reports.
#include "tools/box_count.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <ostream>
#include <sstream>
#include <string>

#include "run_program.hpp"

namespace tools {
namespace {

using dla::io::input_format;

// The run's failure report, nullopt after a run that succeeded.
std::optional<std::string> report_of(const dla::expected<void>& ran) {
  if (ran) return std::nullopt;
  return ran.error().message;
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
  const BoxCountCli cli{input_format::Positions, dir / "in.csv", dir / "fd.csv"};
  std::ostringstream diagnostics;
  EXPECT_EQ(report_of(box_count(cli, diagnostics)), c.report);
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
  ASSERT_EQ(report_of(box_count(
                BoxCountCli{input_format::Positions, dir / "in.csv", dir / "fd.csv"}, diagnostics)),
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
  EXPECT_EQ(report_of(box_count(
                BoxCountCli{input_format::Positions, dir / "in.csv", dir / "no" / "fd.csv"},
                diagnostics)),
            "Unable to create csv: No such file or directory (os error 2, kind NotFound)");
  EXPECT_EQ(diagnostics.str(), "[src/tools/boxcount:122] particles.len() = 2\n");
}

TEST(BoxCountRunFailure, UnreadableInputTouchesNoOutput) {
  testsupport::TempDir dir;
  std::ostringstream diagnostics;
  const std::optional<std::string> report = report_of(box_count(
      BoxCountCli{input_format::Positions, dir / "missing.csv", dir / "fd.csv"}, diagnostics));
  ASSERT_TRUE(report);
  EXPECT_TRUE(report->starts_with("Failed to read positions csv: ")) << *report;
  EXPECT_EQ(diagnostics.str(), "");
  EXPECT_FALSE(std::filesystem::exists(dir / "fd.csv"));
}

}  // namespace
}  // namespace tools
