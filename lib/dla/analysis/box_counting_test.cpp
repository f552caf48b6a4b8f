// Box counting on exact fractals and plain shapes, on lattice sites and on
// real coordinates, the fewest boxes over shifted grids, repeated particles,
// and stored tables: rows in any order, sides that
// are not integers or below one cell, and a crowd of small sides that must not
// outweigh the rest.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <utility>
#include <vector>

#include "dla/analysis/dimension.hpp"
#include "dla/analysis/test_shapes.hpp"

namespace {

using namespace dla::analysis;
using namespace dla::analysis::testing;

struct known_shape {
  const char* name;
  aggregate a;
  double dimension;
  // Exact when the grid's side is the shape's own (a self-similar shape
  // counted at its natural scales, a filled shape whose side the box sides
  // divide); otherwise, on a side with no natural scales, the tolerance.
  double tolerance;
};

std::vector<known_shape> known_shapes() {
  const double exact = 1e-9;
  return {
      {"Sierpinski carpet", carpet(5), std::log(8.0) / std::log(3.0), exact},        // 1.8928
      {"Vicsek fractal, level 5", vicsek(5), std::log(5.0) / std::log(3.0), exact},  // 1.4650
      {"Vicsek fractal, level 7", vicsek(7), std::log(5.0) / std::log(3.0), exact},
      {"2D Cantor dust", cantor_dust(2, 7), std::log(4.0) / std::log(3.0), exact},  // 1.2619
      {"Sierpinski triangle", sierpinski_triangle(9), std::log(3.0) / std::log(2.0),
       exact},                                                                      // 1.5850
      {"Menger sponge", menger(4), std::log(20.0) / std::log(3.0), exact},          // 2.7268
      {"3D Cantor dust", cantor_dust(3, 6), std::log(8.0) / std::log(3.0), exact},  // 1.8928
      {"filled square", filled(2, 200), 2, exact},
      {"filled cube", filled(3, 40), 3, exact},
      {"straight line", line(2, 1000), 1, exact},
      {"straight line, cubic lattice", line(3, 1000), 1, exact},
      // Prime sides: real box sides, E / n for n on a logarithmic grid.
      {"filled square, prime side", filled(2, 211), 2, 0.01},
      {"filled cube, prime side", filled(3, 37), 3, 0.01},
      {"straight line, prime side", line(2, 997), 1, 0.01},
  };
}

TEST(BoxCounting, RecoversKnownDimensions) {
  for (const known_shape& c : known_shapes()) {
    const auto e = estimate_box_counting(c.a);
    ASSERT_TRUE(e) << c.name << ": " << e.error().message;
    EXPECT_NEAR(e->dimension, c.dimension, c.tolerance) << c.name;
    EXPECT_EQ(e->which, method::box_counting);
    EXPECT_LE(e->ci95_low, e->dimension + 1e-12) << c.name;
    EXPECT_GE(e->ci95_high, e->dimension - 1e-12) << c.name;
    // The lattice scale and the outer scale stay out of the fit.
    EXPECT_GE(e->range.low, 2) << c.name;
    EXPECT_LE(e->range.high, e->scale.back() / 3) << c.name;
    EXPECT_EQ(e->points, e->fit_last - e->fit_first + 1) << c.name;
    EXPECT_EQ(e->measure.front(), static_cast<double>(c.a.points.size())) << c.name;
    EXPECT_EQ(e->measure.back(), 1) << c.name;
  }
}

TEST(BoxCounting, RealCoordinatesCountTheBoxesOfTheirCentres) {
  // The shapes as real points one diameter apart, each moved by its own
  // amount below a quarter diameter. On integer sides the box of a centre is
  // that of its unit cell, so every count of the self-similar and divisible
  // shapes, and D, is the lattice one; the others are counted on real sides
  // from the real centres.
  std::uint64_t state = 7;
  const auto jitter = [&] {
    state = state * 6364136223846793005ULL + 1442695040888963407ULL;
    return (static_cast<double>(state >> 11) / 9007199254740992.0 - 0.5) * 0.5;
  };
  for (const known_shape& c : known_shapes()) {
    const auto lattice = estimate_box_counting(c.a);
    ASSERT_TRUE(lattice) << c.name;
    real_points pts{c.a.kind == dla::space::kind::cubic ? dla::space::kind::continuum_3d
                                                        : dla::space::kind::continuum_2d,
                    {}};
    for (const point& p : c.a.points) {
      pts.p.push_back({p.x + 1000.3 + jitter(), p.y - 77.8 + jitter(),
                       pts.dim() == 3 ? p.z + 0.5 + jitter() : 0.0});
    }
    const auto e = estimate_box_counting(pts);
    ASSERT_TRUE(e) << c.name << ": " << e.error().message;
    if (c.tolerance < 1e-6) {
      EXPECT_EQ(e->scale, lattice->scale) << c.name;
      EXPECT_EQ(e->measure, lattice->measure) << c.name;
      EXPECT_EQ(e->dimension, lattice->dimension) << c.name;
    } else {
      EXPECT_NEAR(e->dimension, c.dimension, c.tolerance) << c.name;
      EXPECT_EQ(e->measure.back(), 1) << c.name;
    }
  }
  const auto one =
      estimate_box_counting(real_points{dla::space::kind::continuum_2d, {{0.5, 0.5, 0}}});
  ASSERT_FALSE(one);
  EXPECT_NE(one.error().message.find("only one particle"), std::string::npos);
  const auto inf = estimate_box_counting(
      real_points{dla::space::kind::continuum_2d, {{0, 0, 0}, {INFINITY, 1, 0}}});
  ASSERT_FALSE(inf);
  EXPECT_NE(inf.error().message.find("not a finite number"), std::string::npos);
}

TEST(BoxCounting, FilledShapesCountExactlyAtEverySide) {
  // Edge boxes that stick out of the bounding box would add (E/s + 1)^2 - (E/s)^2.
  const auto e = estimate_box_counting(filled(2, 100));
  ASSERT_TRUE(e) << e.error().message;
  for (std::size_t i = 0; i < e->scale.size(); ++i) {
    EXPECT_NEAR(e->measure[i], std::pow(100 / e->scale[i], 2), 1e-9 * e->measure[i])
        << "side " << e->scale[i];
  }
}

TEST(BoxCounting, CountsTheFewestBoxesOverShiftedGrids) {
  // Particles at 0 and 107, and pairs at 4k + 1 and 4k + 2 between: at the
  // corner every pair straddles a border of the boxes of side 2 (a divisor of
  // the extent 108); on the grid shifted by one cell each pair fills one box,
  // and that is the count.
  aggregate a{dla::space::kind::square, {{0, 0}, {107, 0}}};
  const int pairs = 26;
  for (int k = 0; k < pairs; ++k) {
    a.points.push_back({4 * k + 1, 0});
    a.points.push_back({4 * k + 2, 0});
  }
  const auto e = estimate_box_counting(a, scale_range{1, 36});
  ASSERT_TRUE(e) << e.error().message;
  const auto two = std::find(e->scale.begin(), e->scale.end(), 2.0);
  ASSERT_NE(two, e->scale.end());
  EXPECT_EQ(e->measure[static_cast<std::size_t>(two - e->scale.begin())], pairs + 2);
}

TEST(BoxCounting, RepeatedAndFarSpreadParticlesCountOnce) {
  // Every particle twice reads as once; fifty particles a thousand cells
  // apart (boxes far outnumber particles, the sorted count) fill fifty boxes
  // of side 1.
  aggregate twice = carpet(3);
  const std::size_t n = twice.points.size();
  for (std::size_t i = 0; i < n; ++i) twice.points.push_back(twice.points[i]);
  const auto a = estimate_box_counting(carpet(3)), b = estimate_box_counting(twice);
  ASSERT_TRUE(a && b);
  EXPECT_EQ(a->measure, b->measure);

  aggregate sparse{dla::space::kind::square, {}};
  for (int i = 0; i < 50; ++i) sparse.points.push_back({i * 1000, (i * 37) % 50 * 1000});
  // (Flat below the spacing: only a range past it has a slope to fit.)
  const auto s = estimate_box_counting(sparse, scale_range{1, 16000});
  ASSERT_TRUE(s) << s.error().message;
  EXPECT_EQ(s->measure.front(), 50);

  // Fifty particles 200,000 cells apart on a line (an extent too long for
  // tables of box indices): below that spacing every box holds at most one.
  aggregate spaced{dla::space::kind::square, {}};
  for (int i = 0; i < 50; ++i) spaced.points.push_back({i * 200000 - 4000000, 7});
  const auto u = estimate_box_counting(spaced, scale_range{1, 4e6});
  ASSERT_TRUE(u) << u.error().message;
  for (std::size_t i = 0; i < u->scale.size() && u->scale[i] < 200000; ++i) {
    EXPECT_EQ(u->measure[i], 50) << "side " << u->scale[i];
  }
  EXPECT_EQ(u->measure.back(), 1);
}

TEST(BoxCounting, ExplicitRangeOverridesTheRule) {
  // The carpet's sides are the divisors of 81: 1, 3, 9, 27, 81.
  const auto e = estimate_box_counting(carpet(4), scale_range{1, 27});
  ASSERT_TRUE(e) << e.error().message;
  EXPECT_EQ(e->points, 4u);
  EXPECT_EQ(e->range.low, 1);
  EXPECT_EQ(e->range.high, 27);
}

// The table `tools box-count` writes: w = (max x - min x) / n for n = 1 ..
// 499, boxes anchored at the lowest corner, rows whose count is below the
// number of points, in that order. Below half a cell every particle has a box
// of its own and no row follows, so the passes stop there.
std::vector<box_count_row> tools_table(const aggregate& a) {
  std::int32_t x0 = a.points[0].x, x1 = x0, y0 = a.points[0].y;
  for (const point& p : a.points) {
    x0 = std::min(x0, p.x);
    x1 = std::max(x1, p.x);
    y0 = std::min(y0, p.y);
  }
  std::vector<box_count_row> rows;
  std::vector<std::int64_t> boxes;
  for (int n = 1; n <= 499 && static_cast<double>(x1 - x0) / n >= 0.5; ++n) {
    const double w = static_cast<double>(x1 - x0) / n;
    boxes.clear();
    for (const point& p : a.points) {
      boxes.push_back(static_cast<std::int64_t>((p.x - x0) / w) << 32 |
                      static_cast<std::int64_t>((p.y - y0) / w));
    }
    std::sort(boxes.begin(), boxes.end());
    const auto count =
        static_cast<std::uint64_t>(std::unique(boxes.begin(), boxes.end()) - boxes.begin());
    if (count < a.points.size()) rows.push_back({w, count});
  }
  return rows;
}

TEST(BoxCountingTable, ReadsAStoredTableAsItIs) {
  // Sides that are not integers and counts that are not monotone in w;
  // shuffling the rows changes nothing, nor do rows below one cell. One grid
  // anchored at the corner gives the edge's partly filled boxes their full
  // weight at large w, so an exact carpet reads low (1.74 here): the test
  // holds the table to a looser bound than the particles.
  std::vector<box_count_row> rows = tools_table(carpet(4));
  ASSERT_TRUE(std::adjacent_find(rows.begin(), rows.end(), [](const auto& a, const auto& b) {
                return a.n_occupied > b.n_occupied;
              }) != rows.end());
  const auto e = estimate_box_counting(rows);
  ASSERT_TRUE(e) << e.error().message;
  EXPECT_NEAR(e->dimension, std::log(8.0) / std::log(3.0), 0.2);
  EXPECT_GE(e->range.low, 2);
  EXPECT_LE(e->range.high, 80.0 / 4 * (1 + 1e-12));

  std::vector<box_count_row> shuffled(rows.rbegin(), rows.rend());
  std::rotate(shuffled.begin(), shuffled.begin() + shuffled.size() / 3, shuffled.end());
  const auto f = estimate_box_counting(shuffled);
  ASSERT_TRUE(f);
  EXPECT_EQ(e->dimension, f->dimension);
  EXPECT_EQ(e->scale, f->scale);

  rows.push_back({0.5, 4000});
  rows.push_back({0.2, 4095});
  const auto g = estimate_box_counting(rows);
  ASSERT_TRUE(g);
  EXPECT_EQ(e->dimension, g->dimension);
  EXPECT_NEAR(g->scale.front(), 0.2, 1e-12);
}

TEST(BoxCountingTable, EveryTenthOfADecadeWeighsTheSame) {
  // Slope -1 over w in [2, 10] sampled by 400 rows, slope -2 over [10, 100]
  // by 20 rows. Fitted over all of it, row by row the crowd would pull D to
  // about 1; evenly in log w it lies between, nearer 2 (one decade against
  // 0.7 of one).
  std::vector<box_count_row> rows;
  const auto count = [](double w) { return w <= 10 ? 1e6 / w : 1e7 / (w * w); };
  for (int i = 0; i < 400; ++i) {
    const double w = 2 * std::pow(5.0, i / 400.0);
    rows.push_back({w, static_cast<std::uint64_t>(std::llround(count(w)))});
  }
  for (int i = 0; i <= 20; ++i) {
    const double w = 10 * std::pow(10.0, i / 20.0);
    rows.push_back({w, static_cast<std::uint64_t>(std::llround(count(w)))});
  }
  const auto e = estimate_box_counting(rows, scale_range{2, 100});
  ASSERT_TRUE(e) << e.error().message;
  EXPECT_GT(e->dimension, 1.5);
  EXPECT_LT(e->dimension, 1.9);
  // Tenths of a decade from log w = 0.3 up to 2, w = 100 in one of its own.
  EXPECT_EQ(e->points, 18u);
}

TEST(BoxCountingTable, RefusesTablesWithNothingToFit) {
  const struct {
    const char* name;
    std::vector<box_count_row> rows;
    const char* says;
  } cases[] = {
      {"no rows", {}, "no rows"},
      {"no usable row", {{0, 5}, {-2, 5}, {NAN, 5}, {INFINITY, 5}, {3, 0}}, "no row"},
      {"one box everywhere", {{100, 1}, {50, 1}, {25, 1}, {12.5, 1}}, "one box"},
      {"too few sides", {{8, 2}, {4, 4}, {2, 16}, {1, 64}}, "too few points"},
  };
  for (const auto& c : cases) {
    const auto e = estimate_box_counting(c.rows);
    ASSERT_FALSE(e) << c.name;
    EXPECT_NE(e.error().message.find(c.says), std::string::npos)
        << c.name << ": " << e.error().message;
  }
}

}  // namespace
