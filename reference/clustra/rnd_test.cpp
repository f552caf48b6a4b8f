// Tests of clustra's random source: seeding, the generator's known outputs, and
// how many outputs each unit and integer draw consumes, and the smallest unit
// draw, below which no stick probability can ever succeed.
#include "clustra/rnd.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

namespace clustra {
namespace {

// What a seed leaves in the generator, and the first outputs and draws after it.
struct GeneratorCase {
  const char* what;
  std::int32_t seed;
  std::uint32_t expectedState;
};

TEST(Rnd, SeedsReduceToTheirState) {
  const std::vector<GeneratorCase> cases = {
      {"zero", 0, 1},
      {"one", 1, 1},
      {"minus one wraps to 2^32 - 1", -1, 1},
      {"modulus itself", 2147483647, 1},
      {"most negative wraps to 2^31", -2147483647 - 1, 1},
      {"plain", 42, 42},
      {"minus two wraps to twice the modulus", -2, 1},
      {"minus three wraps to 2^32 - 3", -3, 2147483646u},
  };
  for (const auto& c : cases) {
    rnd r;
    r.generator.state = 999;  // seeding replaces whatever was there
    r.setSeed(c.seed);
    EXPECT_EQ(r.generator.state, c.expectedState) << c.what;
  }
}

TEST(Rnd, KnownNumbersFromSeedOne) {
  enum class Draw { Output, Unit, Int6, Int1 };
  struct Row {
    const char* what;
    Draw draw;
    std::vector<double> expected;  // in draw order
    std::uint32_t outputsConsumed;
  };
  const std::vector<Row> rows = {
      {"first generator outputs",
       Draw::Output,
       {48271, 182605794, 1291394886, 1914720637, 2078669041},
       5},
      {"first unit draws",
       Draw::Unit,
       {0.08503244871743366, 0.8916112773048577, 0.18968977189964392},
       6},
      {"first randomInt(6)", Draw::Int6, {1, 2, 2, 4, 2, 2, 0, 2, 1, 2}, 20},
      {"randomInt(1) is 0 and still takes two outputs", Draw::Int1, {0, 0, 0}, 6},
  };
  for (const auto& row : rows) {
    rnd r;
    r.setSeed(1);
    for (std::size_t i = 0; i < row.expected.size(); ++i) {
      double got = 0;
      switch (row.draw) {
        case Draw::Output:
          got = r.generator();
          break;
        case Draw::Unit:
          got = r.random01();
          break;
        case Draw::Int6:
          got = r.randomInt(6);
          break;
        case Draw::Int1:
          got = r.randomInt(1);
          break;
      }
      EXPECT_EQ(got, row.expected[i]) << row.what << ", draw " << i;
    }
    // The state after the draws is the generator's state after that many outputs.
    MinimalStandardGenerator reference;
    for (std::uint32_t i = 0; i < row.outputsConsumed; ++i) reference();
    EXPECT_EQ(r.generator.state, reference.state) << row.what;
  }
}

TEST(Rnd, TenThousandthOutput) {
  rnd r;  // default state 1, no seeding needed
  std::uint32_t out = 0;
  for (int i = 0; i < 10000; ++i) out = r.generator();
  EXPECT_EQ(out, 399268537u);
}

// A rejected output in the integer draw is drawn again: over many draws from a
// long stream, every result stays in range and some draws take more than two
// outputs (about one in 21,846).
TEST(Rnd, IntegerDrawRejectsAndStaysInRange) {
  rnd r;
  r.setSeed(7);
  int longer = 0;
  for (int i = 0; i < 200000; ++i) {
    MinimalStandardGenerator before = r.generator;
    const int v = r.randomInt(26);
    ASSERT_GE(v, 0);
    ASSERT_LT(v, 26);
    before();
    before();
    if (before.state != r.generator.state) ++longer;
  }
  EXPECT_GT(longer, 0);
  EXPECT_LT(longer, 40);
}

TEST(Rnd, SmallestUnitDrawIsReachedAndBoundsEveryOther) {
  EXPECT_EQ(std::uint64_t{outputBeforeOne} * MinimalStandardGenerator::multiplier %
                MinimalStandardGenerator::modulus,
            1u);
  EXPECT_EQ(smallestRandom01, 4.1195748234970629e-10);
  // The generator passes through the pair (outputBeforeOne, 1): from the state
  // whose next output is outputBeforeOne, one draw gives the bound exactly.
  rnd r;
  r.generator.state = detail::inverseModulo(MinimalStandardGenerator::multiplier);
  r.generator.state = static_cast<std::uint32_t>(
      std::uint64_t{r.generator.state} * outputBeforeOne % MinimalStandardGenerator::modulus);
  EXPECT_EQ(r.random01(), smallestRandom01);
  // A second output above 1 outweighs any first output, the largest included;
  // with a second output of 1 every other first output is larger.
  for (const std::uint32_t g1 : {1u, 2u, outputBeforeOne - 1, 2147483646u}) {
    EXPECT_GT(UnitRealDraw::canonical(g1, 2), smallestRandom01) << g1;
  }
  EXPECT_GT(UnitRealDraw::canonical(outputBeforeOne + 1, 1), smallestRandom01);
  EXPECT_LT(UnitRealDraw::canonical(outputBeforeOne - 1, 1), smallestRandom01)
      << "no state but the multiplier's inverse is followed by 1";
}

TEST(Rnd, ProbabilitiesAtOrBelowTheSmallestDrawCanNeverSucceed) {
  struct ProbabilityCase {
    double p;
    bool reachable;
  };
  const std::vector<ProbabilityCase> cases = {
      {0.0, false},
      {-0.5, false},
      {std::nan(""), false},
      {1e-20, false},
      {4e-10, false},
      {smallestRandom01, false},
      {std::nextafter(smallestRandom01, 1.0), true},
      {1e-9, true},
      {1.0, true},
  };
  for (const auto& c : cases) EXPECT_EQ(someDrawIsBelow(c.p), c.reachable) << c.p;
}

}  // namespace
}  // namespace clustra
