// Mass-radius on shapes whose centre belongs to them, so that M(r) about it
// follows r^D: the Vicsek fractal, a filled square and cube, a line; the
// still-growing rim stays out of the fit, and the centre of mass can replace
// the seed.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "dla/analysis/dimension.hpp"
#include "dla/analysis/test_shapes.hpp"

namespace {

using namespace dla::analysis;
using namespace dla::analysis::testing;

TEST(MassRadius, RecoversKnownDimensionsAboutACentreInTheSet) {
  const std::int32_t v = (power_of_three(6) - 1) / 2;
  const struct {
    const char* name;
    aggregate a;
    double dimension;
  } cases[] = {
      {"Vicsek fractal, level 6", seeded_at(vicsek(6), {v, v, 0}), 1.4650},
      {"filled square", seeded_at(filled(2, 256), {128, 128, 0}), 2},
      {"filled cube", seeded_at(filled(3, 32), {16, 16, 16}), 3},
      {"line", seeded_at(line(2, 1024), {512, 0, 0}), 1},
      {"line, cubic lattice", seeded_at(line(3, 1024), {512, 0, 0}), 1},
  };
  for (const auto& c : cases) {
    const auto e = estimate_mass_radius(c.a);
    ASSERT_TRUE(e) << c.name << ": " << e.error().message;
    EXPECT_NEAR(e->dimension, c.dimension, 0.05) << c.name;
    EXPECT_EQ(e->which, method::mass_radius);
    // The lattice scale and the outer half stay out.
    EXPECT_GE(e->range.low, 3) << c.name;
    EXPECT_LE(e->range.high, radius(c.a) / 2) << c.name;
    EXPECT_GE(e->points, 6u) << c.name;
    // The series ends with every particle at the radius.
    EXPECT_EQ(e->measure.back(), static_cast<double>(c.a.points.size())) << c.name;
    EXPECT_DOUBLE_EQ(e->scale.back(), radius(c.a)) << c.name;
  }
}

TEST(MassRadius, CountsParticlesWithinEachRadius) {
  // A plus sign of arm 10 about its centre: 1 + 4r particles within r.
  aggregate plus{dla::space::kind::square, {{0, 0}}};
  for (int r = 1; r <= 10; ++r) {
    for (point p : {point{r, 0}, point{-r, 0}, point{0, r}, point{0, -r}}) plus.points.push_back(p);
  }
  const auto e = estimate_mass_radius(plus, scale_range{1, 10});
  ASSERT_TRUE(e) << e.error().message;
  for (std::size_t i = 0; i < e->scale.size(); ++i) {
    EXPECT_EQ(e->measure[i], 1 + 4 * std::floor(e->scale[i] + 1e-9)) << e->scale[i];
  }
}

TEST(MassRadius, MeasuresFromTheCentreOfMassOnRequest) {
  // A line seeded at one end: from the seed 1 + r particles lie within r,
  // from its middle 1 + 2r.
  const aggregate a = line(2, 201);
  const auto seed = estimate_mass_radius(a),
             middle = estimate_mass_radius(a, {}, about::centre_of_mass);
  ASSERT_TRUE(seed && middle);
  EXPECT_NEAR(seed->scale[10], 10, 1e-9);
  EXPECT_EQ(seed->measure[10], 11);
  EXPECT_NEAR(middle->scale[10], 10, 1e-9);
  EXPECT_EQ(middle->measure[10], 21);
  EXPECT_NEAR(middle->dimension, 1, 0.05);
}

TEST(MassRadius, RealCoordinatesFromTheFirstRow) {
  // Off the lattice: a disk of points one diameter apart, its seed (the first
  // row) at the centre, moved off the integers, counts as the lattice disk;
  // seeded on its rim instead, the estimate warns that the seed is not the
  // centre.
  const aggregate disk = seeded_at(round_solid(2, 60), {0, 0, 0});
  real_points pts{dla::space::kind::continuum_2d, {}};
  for (const point& p : disk.points) pts.p.push_back({p.x + 0.25, p.y - 3.5, 0});
  const auto e = estimate_mass_radius(pts);
  const auto lattice = estimate_mass_radius(disk);
  ASSERT_TRUE(e && lattice) << (e ? lattice.error().message : e.error().message);
  EXPECT_EQ(e->measure, lattice->measure);
  EXPECT_NEAR(e->dimension, lattice->dimension, 1e-9);
  EXPECT_NEAR(e->dimension, 2, 0.05);
  EXPECT_TRUE(e->warnings.empty() || e->warnings.front().code != "centre-not-seed");

  real_points off{dla::space::kind::continuum_2d, {}};
  for (const point& p : seeded_at(round_solid(2, 60), {60, 0, 0}).points) {
    off.p.push_back({p.x * 1.0, p.y * 1.0, 0});
  }
  const auto o = estimate_mass_radius(off);
  ASSERT_TRUE(o) << o.error().message;
  EXPECT_TRUE(std::any_of(o->warnings.begin(), o->warnings.end(),
                          [](const warning& w) { return w.code == "centre-not-seed"; }));
  EXPECT_FALSE(estimate_mass_radius(real_points{dla::space::kind::continuum_3d, {{1, 2, 3}}}));
}

}  // namespace
