// Correlation and sandbox on shapes whose dimension is known exactly, on a
// line and a plane in space (measured, not refused), through both the exact
// pair count and random centres (with a sampling error, the same on every
// run), and the shape numbers of plain layouts.
#include <gtest/gtest.h>

#include <cmath>

#include "dla/analysis/dimension.hpp"
#include "dla/analysis/shape.hpp"
#include "dla/analysis/test_shapes.hpp"

namespace {

using namespace dla::analysis;
using namespace dla::analysis::testing;

struct known_shape {
  const char* name;
  aggregate a;
  double dimension;
};

// The correlation dimension is held to this on every set below.
constexpr double kCorrelationTolerance = 0.03;

// Ten sets of known dimension, each a few tenths of a second's work at most
// under the sanitizers, all held to 0.03. The middle-thirds Cantor dusts are
// the sparse ones (points two cells apart): fitted from four cells instead of
// four of their spacings they read 0.04 high.
std::vector<known_shape> shapes() {
  aggregate plane{dla::space::kind::cubic, {}};
  for (std::int32_t y = 0; y < 200; ++y) {
    for (std::int32_t x = 0; x < 200; ++x) plane.points.push_back({x, y, 7});
  }
  return {
      {"Sierpinski triangle", sierpinski_triangle(8), std::log(3.0) / std::log(2.0)},
      {"Cantor dust", cantor_dust(2, 7), std::log(4.0) / std::log(3.0)},
      {"3D Cantor dust", cantor_dust(3, 6), std::log(8.0) / std::log(3.0)},
      {"Vicsek fractal", vicsek(6), std::log(5.0) / std::log(3.0)},
      {"Sierpinski carpet", carpet(5), std::log(8.0) / std::log(3.0)},
      {"Menger sponge", menger(4), std::log(20.0) / std::log(3.0)},
      {"filled disk", round_solid(2, 150), 2},
      {"filled ball", round_solid(3, 40), 3},
      {"line", line(2, 3000), 1},
      {"plane in space", plane, 2},
  };
}

TEST(Correlation, ReadsKnownDimensions) {
  for (const known_shape& c : shapes()) {
    const auto e = estimate_correlation(c.a);
    ASSERT_TRUE(e) << c.name << ": " << e.error().message;
    EXPECT_EQ(e->which, method::correlation);
    EXPECT_NEAR(e->dimension, c.dimension, kCorrelationTolerance) << c.name;
    EXPECT_LE(e->ci95_low, e->dimension) << c.name;
    EXPECT_GE(e->ci95_high, e->dimension) << c.name;
    // Every pair up to the stated size, random centres beyond it.
    if (c.a.points.size() <= kExactCorrelation) {
      EXPECT_EQ(e->centres, c.a.points.size()) << c.name;
      EXPECT_TRUE(std::isnan(e->sampling_error)) << c.name;
    } else {
      EXPECT_EQ(e->centres, kCorrelationCentres) << c.name;
      // Zero for a filled plane: every centre sees the same neighbours.
      EXPECT_GE(e->sampling_error, 0) << c.name;
      EXPECT_LT(e->sampling_error, 0.02) << c.name;
    }
  }
}

TEST(Correlation, TheIntervalCoversTheoryOnAtLeastEightOfTheTen) {
  std::string missed;
  int covered = 0;
  for (const known_shape& c : shapes()) {
    const auto e = estimate_correlation(c.a);
    ASSERT_TRUE(e) << c.name;
    if (e->ci95_low <= c.dimension && c.dimension <= e->ci95_high) {
      ++covered;
    } else {
      missed += std::string(" ") + c.name;
    }
  }
  EXPECT_GE(covered, 8) << "missed:" << missed;
}

// The sandbox reaches only R/4 from centres of the inner half: on these
// small 3D solids that is r = 2 to 10, where the lattice still shows, so it
// is held to 0.15 there and 0.1 elsewhere.
TEST(Sandbox, ReadsKnownDimensions) {
  for (const known_shape& c : shapes()) {
    const auto e = estimate_sandbox(c.a);
    ASSERT_TRUE(e) << c.name << ": " << e.error().message;
    EXPECT_EQ(e->which, method::sandbox);
    EXPECT_NEAR(e->dimension, c.dimension,
                c.a.kind == dla::space::kind::cubic && c.dimension > 2 ? 0.15 : 0.1)
        << c.name;
  }
}

// A set spread out keeps its dimension and is fitted from the same number of
// its own spacings: a filled square with every site three cells apart.
TEST(Correlation, FitsFromFourSpacingsOfThePoints) {
  aggregate spread = filled(2, 120);
  for (point& p : spread.points) p = {3 * p.x, 3 * p.y, 0};
  const auto dense = estimate_correlation(filled(2, 120)), sparse = estimate_correlation(spread);
  ASSERT_TRUE(dense && sparse);
  EXPECT_NEAR(sparse->dimension, 2, kCorrelationTolerance);
  EXPECT_LT(dense->range.low, 3 * kCorrelationSmallest);
  EXPECT_GE(sparse->range.low, 3 * kCorrelationSmallest);
}

TEST(RandomCentres, TheSameFileReadsTheSameAndOrderDoesNotMatter) {
  const aggregate a = vicsek(6);  // above the exact size: random centres
  const auto first = estimate_correlation(a), again = estimate_correlation(a);
  ASSERT_TRUE(first && again);
  EXPECT_EQ(first->dimension, again->dimension);
  EXPECT_EQ(first->sampling_error, again->sampling_error);
  const aggregate small = vicsek(5);  // exact: every pair, in any order
  const auto exact = estimate_correlation(small),
             shuffled_exact = estimate_correlation(shuffled(small));
  ASSERT_TRUE(exact && shuffled_exact);
  EXPECT_NEAR(exact->dimension, shuffled_exact->dimension, 1e-12);
}

TEST(Correlation, RefusesWhatHasNoDimension) {
  EXPECT_FALSE(estimate_correlation(aggregate{dla::space::kind::square, {{0, 0}}}));
  EXPECT_FALSE(estimate_correlation(aggregate{dla::space::kind::square, {{1, 1}, {1, 1}}}));
  const auto tiny = estimate_correlation(line(2, 5));
  ASSERT_FALSE(tiny);
  EXPECT_NE(tiny.error().message.find("too few points"), std::string::npos);
}

TEST(Shape, SharesOffsetAndAnisotropyOfPlainLayouts) {
  // A square centred on its seed: even quadrants, no offset, the outer half's
  // corners pull towards the diagonals.
  const aggregate square = seeded_at(filled(2, 41), {20, 20, 0});
  const shape_report s = measure_shape(square);
  ASSERT_EQ(s.shares.size(), 4u);
  for (double share : s.shares) EXPECT_NEAR(share, 0.25, 1e-12);
  EXPECT_NEAR(s.seed_offset_over_rg, 0, 1e-12);
  EXPECT_LT(s.outer_anisotropy, 0);

  // A cross along the axes reads 1, a diagonal line −1.
  aggregate cross{dla::space::kind::square, {{0, 0}}}, diagonal{dla::space::kind::square, {{0, 0}}};
  for (std::int32_t i = 1; i <= 50; ++i) {
    cross.points.insert(cross.points.end(), {{i, 0}, {-i, 0}, {0, i}, {0, -i}});
    diagonal.points.insert(diagonal.points.end(), {{i, i}, {-i, -i}});
  }
  EXPECT_NEAR(measure_shape(cross).outer_anisotropy, 1, 1e-12);
  EXPECT_NEAR(measure_shape(diagonal).outer_anisotropy, -1, 1e-12);

  // A cube grown from its corner: everything in the positive octant, the
  // centre of mass far from the seed; its axes read 1.
  const shape_report corner = measure_shape(filled(3, 10));
  ASSERT_EQ(corner.shares.size(), 8u);
  EXPECT_GT(corner.shares[0], 0.7);
  EXPECT_GT(corner.seed_offset_over_rg, 1);
  aggregate axes{dla::space::kind::cubic, {{0, 0, 0}}};
  for (std::int32_t i = 1; i <= 20; ++i)
    axes.points.insert(axes.points.end(), {{i, 0, 0}, {0, -i, 0}, {0, 0, i}});
  EXPECT_NEAR(measure_shape(axes).outer_anisotropy, 1, 1e-12);
}

}  // namespace
