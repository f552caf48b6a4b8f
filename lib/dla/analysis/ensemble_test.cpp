// The ensemble curve: runs whose slopes scatter about a known one average to
// it, with a bootstrap interval that holds it and is narrower than the
// runs' own scatter; runs of other lengths share their common scales; and
// what cannot be averaged is refused.
#include "dla/analysis/ensemble.hpp"

#include <gtest/gtest.h>

#include <cmath>

#include "dla/analysis/dimension.hpp"
#include "dla/analysis/fit.hpp"
#include "dla/analysis/test_shapes.hpp"

namespace {

using namespace dla::analysis;

// R_g(n) = n^(slope of the run), the slopes 0.5 + 0.02 (run - 3.5) / 3.5:
// the log mean of runs has the mean of their slopes, 1/2 for all eight.
std::vector<measured_series> scattered_runs(std::size_t runs, double top) {
  std::vector<measured_series> out;
  for (std::size_t r = 0; r < runs; ++r) {
    const double slope = 0.5 + 0.02 * (static_cast<double>(r) - 3.5) / 3.5;
    measured_series s{detail::log_grid(1, top, true), {}, {10, top}};
    for (double n : s.scale) s.measure.push_back(std::pow(n, slope));
    out.push_back(std::move(s));
  }
  return out;
}

TEST(EnsembleCurve, AveragesTheRunsAndBootstrapsOverThem) {
  const auto runs = scattered_runs(8, 30000);
  const auto e = estimate_ensemble(method::gyration, runs, 2);
  ASSERT_TRUE(e) << e.error().message;
  EXPECT_EQ(e->runs, 8u);
  EXPECT_NEAR(e->fit.dimension, 2, 1e-9);
  EXPECT_EQ(e->fit.range.high, 30000);  // the whole run
  EXPECT_LT(e->ci95_low, 2);
  EXPECT_GT(e->ci95_high, 2);
  // Narrower than the runs' own spread (1.92 to 2.08), wider than nothing.
  EXPECT_GT(e->ci95_low, 1.92);
  EXPECT_LT(e->ci95_high, 2.08);
  // The same ensemble gives the same interval.
  const auto again = estimate_ensemble(method::gyration, runs, 2);
  ASSERT_TRUE(again);
  EXPECT_EQ(again->ci95_low, e->ci95_low);
}

TEST(EnsembleCurve, RunsOfOtherLengthsShareTheirCommonScales) {
  auto runs = scattered_runs(4, 30000);
  auto shorter = scattered_runs(4, 10000);
  runs.insert(runs.end(), shorter.begin(), shorter.end());
  const auto e = estimate_ensemble(method::gyration, runs, 2);
  ASSERT_TRUE(e) << e.error().message;
  EXPECT_LE(e->fit.range.high, 10000);
  // Runs 0-3 of each set: mean slope 0.5 - 0.02 * 2 / 3.5.
  EXPECT_NEAR(e->fit.dimension, 1 / (0.5 - 0.04 / 3.5), 1e-9);
}

TEST(EnsembleCurve, CorrelationOfCopiesOfAShapeIsTheShapes) {
  using namespace dla::analysis::testing;
  std::vector<measured_series> runs;
  for (int k = 0; k < 3; ++k) {
    auto s = correlation_series(vicsek(5));
    ASSERT_TRUE(s) << s.error().message;
    runs.push_back(*s);
  }
  const auto e = estimate_ensemble(method::correlation, runs, 2);
  const auto one = estimate_correlation(vicsek(5));
  ASSERT_TRUE(e && one);
  EXPECT_NEAR(e->fit.dimension, one->dimension, 1e-9);
  EXPECT_NEAR(e->ci95_low, one->dimension, 1e-9);  // identical runs: no spread
}

TEST(EnsembleCurve, RefusesWhatItCannotAverage) {
  const auto one = scattered_runs(1, 1000);
  const auto few = estimate_ensemble(method::gyration, one, 2);
  ASSERT_FALSE(few);
  EXPECT_NE(few.error().message.find("at least two runs"), std::string::npos);
  const auto runs = scattered_runs(3, 1000);
  EXPECT_FALSE(estimate_ensemble(method::box_counting, runs, 2));
  using namespace dla::analysis::testing;
  EXPECT_FALSE(gyration_series(shuffled(grown_in_rings(filled(2, 64), {32, 32, 0}))));
}

}  // namespace
