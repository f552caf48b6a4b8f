// The gliding box on sets whose lacunarity is known: filled squares and cubes
// (Λ = 1 at every side), the one-cell boxes of any set (L^d / N exactly),
// uncorrelated points (1 + (1 − p) / (p r^d)) and a Cantor dust (about
// r^(D − d), far above random points of the same density).
#include "dla/analysis/lacunarity.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>

#include "dla/analysis/test_shapes.hpp"
#include "dla/random/random_source.hpp"

namespace {

using namespace dla::analysis;
using namespace dla::analysis::testing;

// Each site of an L^d region occupied with probability p, from a fixed stream.
aggregate random_sites(int dim, std::int32_t side, double p) {
  auto source = dla::random::RandomSource::seeded(7);
  aggregate a{*dla::space::lattice_of_dim(dim), {}};
  for (std::int32_t z = 0; z < (dim == 3 ? side : 1); ++z) {
    for (std::int32_t y = 0; y < side; ++y) {
      for (std::int32_t x = 0; x < side; ++x) {
        if (static_cast<double>(source.next64() >> 11) * 0x1p-53 < p) a.points.push_back({x, y, z});
      }
    }
  }
  return a;
}

// The least-squares slope of log Λ against log r over the rows with sides in
// [low, high].
double lambda_slope(const lacunarity_table& t, double low, double high) {
  double n = 0, sx = 0, sy = 0, sxx = 0, sxy = 0;
  for (const lacunarity_row& row : t.rows) {
    if (row.side < low || row.side > high) continue;
    const double x = std::log(row.side), y = std::log(row.lambda);
    n += 1;
    sx += x;
    sy += y;
    sxx += x * x;
    sxy += x * y;
  }
  return (n * sxy - sx * sy) / (n * sxx - sx * sx);
}

TEST(Lacunarity, FilledSquaresAndCubesReadOneAtEverySide) {
  for (const aggregate& a : {filled(2, 64), filled(3, 20)}) {
    const auto t = measure_lacunarity(a);
    ASSERT_TRUE(t) << t.error().message;
    const int dim = dla::space::row(a.kind).dim;
    ASSERT_FALSE(t->rows.empty());
    EXPECT_EQ(t->rows.front().side, 1);
    EXPECT_EQ(t->rows.back().side, std::floor(static_cast<double>(t->region) / 4));
    for (const lacunarity_row& row : t->rows) {
      EXPECT_EQ(row.lambda, 1.0) << "side " << row.side;
      EXPECT_EQ(row.mean_mass, std::pow(row.side, dim)) << "side " << row.side;
      EXPECT_EQ(row.boxes, static_cast<std::uint64_t>(
                               std::pow(static_cast<double>(t->region) - row.side + 1, dim)));
    }
  }
}

TEST(Lacunarity, OneCellBoxesGiveTheRegionOverTheParticles) {
  for (const aggregate& a : {cantor_dust(2, 5), vicsek(4), menger(3), line(2, 50)}) {
    const auto t = measure_lacunarity(a);
    ASSERT_TRUE(t) << t.error().message;
    const int dim = dla::space::row(a.kind).dim;
    const double region = std::pow(static_cast<double>(t->region), dim);
    EXPECT_DOUBLE_EQ(t->rows.front().lambda, region / static_cast<double>(a.points.size()));
  }
}

TEST(Lacunarity, UncorrelatedPointsFollowTheBinomialLaw) {
  const double p = 0.3;
  const aggregate a = random_sites(2, 600, p);
  const auto t = measure_lacunarity(a);
  ASSERT_TRUE(t) << t.error().message;
  // Up to side 20 the square holds 900 boxes that do not overlap, enough for
  // the variance of their masses to be known within 5 %.
  for (const lacunarity_row& row : t->rows) {
    if (row.side > 20) break;
    const double expected = (1 - p) / (p * row.side * row.side);
    EXPECT_NEAR(row.lambda - 1, expected, 0.1 * expected) << "side " << row.side;
  }
}

TEST(Lacunarity, ACantorDustFallsAsItsDimensionSaysAndStaysAboveRandomPoints) {
  const aggregate dust = cantor_dust(2, 6);  // side 729, 4,096 points
  const auto t = measure_lacunarity(dust);
  ASSERT_TRUE(t) << t.error().message;
  // Over whole factors of 3 of the side, the slope is D − d.
  EXPECT_NEAR(lambda_slope(*t, 3, 81), std::log(4.0) / std::log(3.0) - 2, 0.1);
  // Points as dense but uncorrelated are far more even from side 10 on: their
  // Λ − 1 falls as r^−2, the dust's as r^(D − 2).
  const double p = static_cast<double>(dust.points.size()) / (729.0 * 729.0);
  for (const lacunarity_row& row : t->rows) {
    if (row.side >= 10) {
      EXPECT_GT(row.lambda - 1, 5 * (1 - p) / (p * row.side * row.side)) << "side " << row.side;
    }
  }
}

TEST(Lacunarity, RefusesWhatHasNoLacunarity) {
  EXPECT_FALSE(measure_lacunarity(aggregate{dla::space::kind::square, {{0, 0}}}));
  const aggregate far{dla::space::kind::cubic, {{0, 0, 0}, {1000, 0, 0}}};
  const auto e = measure_lacunarity(far);
  ASSERT_FALSE(e);
  EXPECT_NE(e.error().message.find("gliding box"), std::string::npos);
}

}  // namespace
