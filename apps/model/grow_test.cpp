// Whole runs of `model` from the seed to the written file, on both lattices:
// the file's rows, a failure only after the run, independence from the window.
#include "model/grow.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <string>
#include <vector>

#include "run_program.hpp"

namespace model {
namespace {

using dla::engine::cubic_system;
using dla::engine::CubicSystem;
using dla::engine::square_system;
using dla::engine::SquareSystem;

TEST(RunToFileTest, SmallestRunsWriteTheSeedParticleOnly) {
  const testsupport::TempDir dir;
  ASSERT_TRUE(run_square(1, 1, 1.0f, dir / "a.csv").has_value());
  EXPECT_EQ(testsupport::read_file(dir / "a.csv"), "x,y\n0,0\n");
  ASSERT_TRUE(run_square(1, 0, 1.0f, dir / "b.csv").has_value());
  EXPECT_EQ(testsupport::read_file(dir / "b.csv"), "x,y\n0,0\n");
  ASSERT_TRUE(run_cubic(1, 1, 1.0f, dir / "c.csv").has_value());
  EXPECT_EQ(testsupport::read_file(dir / "c.csv"), "r0,r1,r2\n0,0,0\n");
}

TEST(RunToFileTest, RunsToTheParticleCountAndWritesOneRowEach) {
  const testsupport::TempDir dir;
  SquareSystem system = square_system(7, 500, 0.5f);
  ASSERT_TRUE(run_to_end(system, dir / "out.csv").has_value());
  EXPECT_FALSE(system.running());
  const std::string text = testsupport::read_file(dir / "out.csv").value();
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 501);
  EXPECT_EQ(text.substr(0, 8), "x,y\n0,0\n");
}

TEST(RunToFileTest, AnUnwritablePathFailsOnlyAfterTheRun) {
  const testsupport::TempDir dir;
  SquareSystem system = square_system(7, 200, 1.0f);
  const auto error = run_to_end(system, dir / "missing" / "out.csv");
  ASSERT_FALSE(error.has_value());
  EXPECT_EQ(error.error().os_code, ENOENT);
  EXPECT_EQ(system.particles().size(), 200u);  // the whole simulation ran first
  EXPECT_FALSE(std::filesystem::exists(dir / "missing"));
  const auto full = run_square(7, 200, 1.0f, "/dev/full");
  ASSERT_FALSE(full.has_value());
  EXPECT_EQ(full.error().os_code, ENOSPC);
}

// Only an unbounded lattice writes the same file whatever the storage window:
// aggregates that overrun a window of 16 or 24 cells per axis must match the
// program's window of 1600 byte for byte.
TEST(RunToFileTest, TheFileDoesNotDependOnTheWindow) {
  const testsupport::TempDir dir;
  struct Case {
    std::uint64_t seed;
    std::uint64_t particles;
    float stick_probability;
  };
  for (const Case& c : std::vector<Case>{{7, 1500, 1.0f}, {3, 600, 0.5f}}) {
    SCOPED_TRACE(c.seed);
    SquareSystem wide = square_system(c.seed, c.particles, c.stick_probability);
    ASSERT_TRUE(run_to_end(wide, dir / "wide.csv").has_value());
    const auto expected = testsupport::read_file(dir / "wide.csv").value();
    for (std::int32_t small : {16, 24}) {
      SquareSystem tiny = square_system(c.seed, c.particles, c.stick_probability, small);
      ASSERT_TRUE(run_to_end(tiny, dir / "tiny.csv").has_value());
      EXPECT_GT(tiny.space().outside_count(), 0u);
      EXPECT_EQ(testsupport::read_file(dir / "tiny.csv").value(), expected) << small;
    }
  }
  CubicSystem wide = cubic_system(7, 400, 1.0f);
  CubicSystem tiny = cubic_system(7, 400, 1.0f, 16);
  ASSERT_TRUE(run_to_end(wide, dir / "wide3.csv").has_value());
  ASSERT_TRUE(run_to_end(tiny, dir / "tiny3.csv").has_value());
  EXPECT_GT(tiny.space().outside_count(), 0u);
  EXPECT_EQ(testsupport::read_file(dir / "tiny3.csv"), testsupport::read_file(dir / "wide3.csv"));
}

}  // namespace
}  // namespace model
