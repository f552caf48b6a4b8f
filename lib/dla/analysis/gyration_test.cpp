// Gyration on shapes grown in a known order: a filled square grown in rings
// and a cube in shells must read 2 and 3, a line grown from one end 1; rows
// out of join order give no estimate, and far coordinates must not cost
// precision.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "dla/analysis/dimension.hpp"
#include "dla/analysis/growth_order.hpp"
#include "dla/analysis/test_shapes.hpp"

namespace {

using namespace dla::analysis;
using namespace dla::analysis::testing;

TEST(Gyration, RecoversTheDimensionOfShapesGrownOutwards) {
  const struct {
    const char* name;
    aggregate a;
    double dimension;
  } cases[] = {
      {"square in rings", grown_in_rings(filled(2, 128), {64, 64, 0}), 2},
      {"cube in shells", grown_in_rings(filled(3, 32), {16, 16, 16}), 3},
      {"line from one end", line(2, 1000), 1},
      {"line from one end, cubic lattice", line(3, 1000), 1},
  };
  for (const auto& c : cases) {
    const auto e = estimate_gyration(c.a);
    ASSERT_TRUE(e) << c.name << ": " << e.error().message;
    EXPECT_NEAR(e->dimension, c.dimension, 0.03) << c.name;
    EXPECT_LE(e->ci95_low, e->dimension) << c.name;
    EXPECT_GE(e->ci95_high, e->dimension) << c.name;
    EXPECT_GT(e->r2, 0.99) << c.name;
    EXPECT_EQ(e->which, method::gyration);
    // The fit covers whole scales of the series and reports them.
    EXPECT_EQ(e->points, e->fit_last - e->fit_first + 1) << c.name;
    EXPECT_EQ(e->range.low, e->scale[e->fit_first]) << c.name;
    EXPECT_EQ(e->range.high, e->scale[e->fit_last]) << c.name;
    EXPECT_EQ(e->scale.back(), static_cast<double>(c.a.points.size())) << c.name;
  }
}

TEST(Gyration, GivesNoEstimateWithoutAGrowthOrder) {
  // A square scanned row by row (R_g(n) shrinks whenever a row starts again
  // near the first particle), shells and a Vicsek fractal shuffled, a grown
  // square read backwards from its rim: none of them is in join order.
  aggregate reversed = grown_in_rings(filled(2, 64), {32, 32, 0});
  std::reverse(reversed.points.begin(), reversed.points.end());
  const struct {
    const char* name;
    aggregate a;
  } cases[] = {
      {"square scanned by rows", filled(2, 64)},
      {"square in rings, shuffled", shuffled(grown_in_rings(filled(2, 128), {64, 64, 0}))},
      {"cube in shells, shuffled", shuffled(grown_in_rings(filled(3, 24), {12, 12, 12}))},
      {"Vicsek fractal, shuffled", shuffled(vicsek(5))},
      {"square in rings, reversed", reversed},
  };
  for (const auto& c : cases) {
    const growth_order order = test_growth_order(c.a);
    EXPECT_FALSE(order.usable) << c.name << ": rho " << order.rank_correlation << ", growing "
                               << order.growing_steps;
    const auto e = estimate_gyration(c.a);
    ASSERT_FALSE(e) << c.name << " gave D = " << e->dimension;
    EXPECT_EQ(e.error().message.rfind("gyration: no usable growth order: ", 0), 0u)
        << e.error().message;
    // The same rows with real coordinates face the same test.
    const growth_order real_order = test_growth_order(to_real_points(c.a));
    EXPECT_EQ(real_order.rank_correlation, order.rank_correlation) << c.name;
    EXPECT_EQ(real_order.growing_steps, order.growing_steps) << c.name;
    const auto real = estimate_gyration(to_real_points(c.a));
    ASSERT_FALSE(real) << c.name << " off the lattice gave D = " << real->dimension;
    EXPECT_EQ(real.error().message, e.error().message) << c.name;
  }
  // Grown outwards, the same shapes pass.
  for (const aggregate& a : {grown_in_rings(filled(2, 128), {64, 64, 0}), line(3, 500)}) {
    const growth_order order = test_growth_order(a);
    EXPECT_TRUE(order.usable) << order.reason;
    EXPECT_GT(order.rank_correlation, 0.9);
  }
}

TEST(Gyration, FarFromTheOriginReadsTheSame) {
  aggregate near = grown_in_rings(filled(2, 64), {32, 32, 0});
  aggregate far = near;
  for (point& p : far.points) {
    p.x += 2147483647 - 64;
    p.y -= 2147483647;
  }
  const auto a = estimate_gyration(near), b = estimate_gyration(far);
  ASSERT_TRUE(a && b);
  EXPECT_NEAR(a->dimension, b->dimension, 1e-9);
  EXPECT_EQ(a->range.low, b->range.low);
}

TEST(Gyration, ExplicitRangeOverridesTheRule) {
  const aggregate a = grown_in_rings(filled(2, 64), {32, 32, 0});
  const auto e = estimate_gyration(a, scale_range{2, 100});
  ASSERT_TRUE(e) << e.error().message;
  EXPECT_EQ(e->range.low, 2);
  EXPECT_EQ(e->range.high, 100);
  EXPECT_EQ(e->points, 17u);  // n = 2 3 4 5 6 8 10 13 16 20 25 32 40 50 63 79 100
}

}  // namespace

// Real coordinates: the same particles give the same estimate as on the
// lattice, and points off any lattice (a disk filled outwards by the
// golden-angle spiral, radius sqrt(k)) read 2.
TEST(Gyration, RealCoordinatesMeasureAsLatticeOnesAndOffTheLattice) {
  const aggregate square = grown_in_rings(filled(2, 64), {32, 32, 0});
  const auto lattice = estimate_gyration(square);
  const auto real = estimate_gyration(to_real_points(square));
  ASSERT_TRUE(lattice && real);
  EXPECT_EQ(real->dimension, lattice->dimension);

  real_points disk{dla::space::kind::continuum_2d, {}};
  for (int k = 0; k < 20000; ++k) {
    const double r = std::sqrt(k + 0.5), a = 2.399963229728653 * k;
    disk.p.push_back({r * std::cos(a), r * std::sin(a), 0.0});
  }
  const auto d = estimate_gyration(disk);
  ASSERT_TRUE(d) << d.error().message;
  EXPECT_NEAR(d->dimension, 2.0, 0.02);
  // Read from the rim inwards, the spiral is not a growth order.
  real_points inwards{dla::space::kind::continuum_2d, {disk.p.rbegin(), disk.p.rend()}};
  const auto backwards = estimate_gyration(inwards);
  ASSERT_FALSE(backwards) << "gave D = " << backwards->dimension;
  EXPECT_NE(backwards.error().message.find("no usable growth order"), std::string::npos);
  disk.p.resize(1);
  EXPECT_FALSE(estimate_gyration(disk));
}
