// The spectrum functions on measures whose spectrum is known exactly: the
// uniform measure on a filled square (τ(q) = 2(q − 1), every D_q, α and f
// equal to 2) and the binomial multiplicative cascade, whose τ(q), α(q) and
// f(q) are closed forms; and the jackknife errors against the spread of a
// sampled cascade.
#include "dla/harmonic/multifractal.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "dla/random/random_source.hpp"

namespace dla::harmonic {
namespace {

using space::site;

std::vector<site> filled_square(int side) {
  std::vector<site> sites;
  for (int y = 0; y < side; ++y) {
    for (int x = 0; x < side; ++x) sites.push_back({x, y, 0});
  }
  return sites;
}

// The binomial cascade on 2^levels sites of a line: site i carries
// p^(ones of i) (1 − p)^(zeros of i).
struct cascade {
  std::vector<site> sites;
  std::vector<double> weight;
};
cascade binomial_cascade(int levels, double p) {
  cascade c;
  for (int i = 0; i < (1 << levels); ++i) {
    const int ones = __builtin_popcount(static_cast<unsigned>(i));
    c.sites.push_back({i, 0, 0});
    c.weight.push_back(std::pow(p, ones) * std::pow(1 - p, levels - ones));
  }
  return c;
}

// The cascade's exact spectrum with ε in units of the site, boxes of 2^k.
spectrum_row cascade_row(double p, double q) {
  const double a = std::pow(p, q), b = std::pow(1 - p, q);
  spectrum_row r;
  r.q = q;
  r.tau = -std::log2(a + b);
  r.alpha = -(a * std::log2(p) + b * std::log2(1 - p)) / (a + b);
  r.f = q * r.alpha - r.tau;
  r.dq = q == 1 ? r.alpha : r.tau / (q - 1);
  return r;
}

TEST(Spectrum, UniformMeasureOnASquareHasTauTwiceQMinusOne) {
  const std::vector<site> square = filled_square(64);
  const std::vector<double> weight(square.size(), 1.0);
  const box_grid grid{{0, 0, 0}, {1, 2, 4, 8, 16}};
  for (const spectrum_row& r : spectrum_of(square, weight, grid, default_orders())) {
    EXPECT_NEAR(r.tau, 2 * (r.q - 1), 1e-9) << "q " << r.q;
    EXPECT_NEAR(r.dq, 2, 1e-9) << "q " << r.q;
    EXPECT_NEAR(r.alpha, 2, 1e-9) << "q " << r.q;
    EXPECT_NEAR(r.f, 2, 1e-9) << "q " << r.q;
  }
}

TEST(Spectrum, BinomialCascadeMatchesItsClosedForms) {
  for (double p : {0.3, 0.45}) {
    const cascade c = binomial_cascade(12, p);
    const box_grid grid{{0, 0, 0}, {2, 4, 8, 16, 32, 64}};
    const std::vector<double> orders = {-2, -0.5, 0, 0.5, 1, 2, 3, 5, 8};
    const auto rows = spectrum_of(c.sites, c.weight, grid, orders);
    ASSERT_EQ(rows.size(), orders.size());
    for (const spectrum_row& r : rows) {
      const spectrum_row exact = cascade_row(p, r.q);
      EXPECT_NEAR(r.tau, exact.tau, 1e-9) << "p " << p << " q " << r.q;
      EXPECT_NEAR(r.dq, exact.dq, 1e-9) << "p " << p << " q " << r.q;
      EXPECT_NEAR(r.alpha, exact.alpha, 1e-9) << "p " << p << " q " << r.q;
      EXPECT_NEAR(r.f, exact.f, 1e-9) << "p " << p << " q " << r.q;
    }
  }
}

TEST(Spectrum, LeavesEmptyBoxesOutAndScalesOutTheTotal) {
  // The square's measure tripled, and a row of sites far away that carry
  // nothing: the factor cancels and sites of weight 0 make no boxes.
  std::vector<site> sites = filled_square(64);
  std::vector<double> weight(sites.size(), 3.0);
  for (int x = 0; x < 64; ++x) {
    sites.push_back({x, 200, 0});  // far away, with nothing on it
    weight.push_back(0.0);
  }
  const box_grid grid{{0, 0, 0}, {2, 4, 8, 16}};
  for (const spectrum_row& r : spectrum_of(sites, weight, grid, std::vector<double>{0, 2})) {
    EXPECT_NEAR(r.tau, 2 * (r.q - 1), 1e-9);
  }
}

TEST(Spectrum, JackknifeErrorsCoverTheSamplingSpread) {
  // 2^18 probes drawn from the cascade, in 16 batches: the estimate lies
  // within four of its standard errors of the exact value, and the errors
  // are neither zero nor larger than the value itself.
  const double p = 0.3;
  const cascade c = binomial_cascade(10, p);
  std::vector<double> cumulative;
  double running = 0;
  for (double w : c.weight) cumulative.push_back(running += w);
  probe_counts counts;
  counts.sites = c.sites;
  counts.batches = 16;
  counts.batch_hits.assign(c.sites.size() * counts.batches, 0);
  auto rng = random::RandomSource::seeded(5);
  for (std::uint64_t i = 0; i < (1u << 18); ++i) {
    const double u = (static_cast<double>(rng.next64() >> 11) + 0.5) * 0x1.0p-53 * running;
    const auto k = static_cast<std::size_t>(
        std::lower_bound(cumulative.begin(), cumulative.end(), u) - cumulative.begin());
    counts.batch_hits[k * counts.batches + i % counts.batches] += 1;
    ++counts.probes;
  }
  const box_grid grid{{0, 0, 0}, {4, 8, 16, 32, 64}};
  const std::vector<double> orders = {1, 2, 3, 4};
  const spectrum_estimate e = estimate_spectrum(counts, grid, orders);
  for (std::size_t j = 0; j < orders.size(); ++j) {
    const spectrum_row exact = cascade_row(p, orders[j]);
    const spectrum_row& r = e.rows[j];
    const spectrum_row& s = e.errors[j];
    EXPECT_NEAR(r.dq, exact.dq, 4 * s.dq) << "q " << r.q;
    EXPECT_NEAR(r.alpha, exact.alpha, 4 * s.alpha) << "q " << r.q;
    EXPECT_NEAR(r.f, exact.f, 4 * s.f) << "q " << r.q;
    EXPECT_GT(s.dq, 0);
    EXPECT_LT(s.dq, 0.1 * std::fabs(exact.dq));
  }
  counts.batches = 1;
  counts.batch_hits.resize(c.sites.size());
  for (std::size_t i = 0; i < c.sites.size(); ++i) counts.batch_hits[i] = 1 + i % 3;
  EXPECT_TRUE(std::isnan(estimate_spectrum(counts, grid, orders).errors[1].tau));
}

TEST(Spectrum, ShiftedGridsCoveringEveryOffsetMakeItIndependentOfTheOrigin) {
  // With as many positions per axis as the largest side, every offset of
  // every side is among the grids, so moving the measure against the grid's
  // corner, along any axis it spans, changes nothing. A lopsided measure in
  // the plane and in space, whose single-grid spectrum does move.
  struct row {
    std::vector<site> sites;
    site move;
  };
  std::vector<site> plane, space;
  for (int i = 0; i < 24; ++i) {
    plane.push_back({i, (i * i) % 7, 0});
    space.push_back({i % 5, (i * i) % 7, i / 3});
  }
  for (const row& r :
       std::vector<row>{{plane, {1, 0, 0}}, {plane, {3, 2, 0}}, {space, {1, 2, 3}}}) {
    std::vector<double> weight;
    std::vector<site> moved;
    for (std::size_t i = 0; i < r.sites.size(); ++i) {
      weight.push_back(1.0 + static_cast<double>((i * 5) % 11));
      const site& s = r.sites[i];
      moved.push_back({s.x + r.move.x, s.y + r.move.y, s.z + r.move.z});
    }
    const std::vector<double> orders = {0, 1, 3};
    const box_grid one{{0, 0, 0}, {2, 4}, 1}, every{{0, 0, 0}, {2, 4}, 4};
    const auto before = spectrum_of(r.sites, weight, every, orders);
    const auto after = spectrum_of(moved, weight, every, orders);
    for (std::size_t j = 0; j < orders.size(); ++j) {
      EXPECT_NEAR(after[j].tau, before[j].tau, 1e-12) << "q " << orders[j];
      EXPECT_NEAR(after[j].dq, before[j].dq, 1e-12) << "q " << orders[j];
      EXPECT_NEAR(after[j].alpha, before[j].alpha, 1e-12) << "q " << orders[j];
    }
    EXPECT_GT(std::fabs(spectrum_of(moved, weight, one, orders)[2].tau -
                        spectrum_of(r.sites, weight, one, orders)[2].tau),
              1e-3);
    EXPECT_NEAR(box_dimension(moved, every), box_dimension(r.sites, every), 1e-12);
  }
}

TEST(DefaultGrid, SidesArePowersOfTwoUpToAQuarterOfTheExtent) {
  struct row {
    int extent;
    std::vector<std::int64_t> sides;
  };
  for (const row& r : std::vector<row>{
           {32, {2, 4, 8}}, {63, {2, 4, 8}}, {64, {2, 4, 8, 16}}, {300, {2, 4, 8, 16, 32, 64}}}) {
    const std::vector<site> sites = {{-5, 7, 0}, {-5 + r.extent - 1, 8, 0}};
    const auto grid = default_grid(sites);
    ASSERT_TRUE(grid) << r.extent;
    EXPECT_EQ(grid->sides, r.sides) << r.extent;
    EXPECT_EQ(grid->origin, (std::array<std::int64_t, 3>{-5, 7, 0}));
    EXPECT_EQ(grid->shifts, kGridShifts);
  }
  const std::vector<site> small = {{0, 0, 0}, {30, 0, 0}};
  const auto refused = default_grid(small);
  ASSERT_FALSE(refused);
  EXPECT_NE(refused.error().message.find("too small"), std::string::npos);
  EXPECT_FALSE(default_grid({}));
}

TEST(BoxDimension, ReadsTheDimensionOfExactShapes) {
  const box_grid grid{{0, 0, 0}, {2, 4, 8, 16}};
  EXPECT_NEAR(box_dimension(filled_square(64), grid), 2.0, 1e-9);
  std::vector<site> line;
  for (int x = 0; x < 64; ++x) line.push_back({x, 3, 0});
  EXPECT_NEAR(box_dimension(line, grid), 1.0, 1e-9);
}

}  // namespace
}  // namespace dla::harmonic
