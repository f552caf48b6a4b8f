// The straightforward box counter against `tools box-count`: the same table,
// byte for byte, on inputs whose extents need more than 32 bits as well as on
// ordinary ones, so that whole-run comparisons between the two hold.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "run_program.hpp"

namespace {

using testsupport::read_file;
using testsupport::TempDir;
using testsupport::write_file;

struct TableCase {
  std::string what;
  std::string positions;
};

TEST(BoxCountBaseline, WritesTheToolsTableByteForByte) {
  std::string spiral = "x,y\n";
  for (int i = 0; i < 400; ++i)
    spiral += std::to_string((i * 37) % 101 - 50) + "," + std::to_string((i * 53) % 89 - 44) + "\n";
  const std::vector<TableCase> cases = {
      {"both 32-bit limits on x", "x,y\n-2147483648,0\n2147483647,0\n0,0\n"},
      {"both 32-bit limits on both axes",
       "x,y\n-2147483648,-2147483648\n2147483647,2147483647\n-2147483648,2147483647\n1,1\n"},
      {"x extent of 2^31", "x,y\n-1073741824,5\n1073741824,-5\n0,0\n"},
      {"small scattered set", spiral},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    write_file(dir / "in.csv", c.positions);
    testsupport::RunOptions options;
    options.cwd = dir.path();
    options.timeout_seconds = 60;
    const auto tools =
        testsupport::run_program("tools", {"box-count", "in.csv", "tools.csv"}, options);
    const auto baseline =
        testsupport::run_program("boxcount-baseline", {"in.csv", "baseline.csv"}, options);
    ASSERT_EQ(tools.status, 0) << tools.err;
    ASSERT_EQ(baseline.status, 0) << baseline.err;
    const auto expected = read_file(dir / "tools.csv");
    ASSERT_TRUE(expected.has_value());
    ASSERT_FALSE(expected->empty());
    EXPECT_EQ(read_file(dir / "baseline.csv"), expected);
  }
}

}  // namespace
