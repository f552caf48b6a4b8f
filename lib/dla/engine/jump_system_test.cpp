// The jump walk against exact laws: the far return against the exterior
// Poisson kernel (and, in 3D, the return probability R / r); the jumps
// against unit steps with the same return, through the growth probability
// of every perimeter site of fixed aggregates (two-sample χ² at fixed
// seeds); grown aggregates against DLA's known dimensions; and the engine's
// snapshot, restore and refusals.
#include "dla/engine/jump_system.hpp"

#include <gsl/gsl_cdf.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <numbers>
#include <vector>

#include "dla/random/random_source.hpp"

namespace dla::engine {
namespace {

using random::RandomSource;

// Pearson's test of counts against a law fixed beforehand; a small result means a poor fit. One
// degree of freedom is lost because both vectors must have the same total. Each expected count
// must be nonzero, since it divides. Counts {60, 40} against {50, 50} give 2 + 2 = 4 on one
// degree, p about 0.046.
double chi_square_p(const std::vector<double>& observed, const std::vector<double>& expected) {
  double chi2 = 0;
  for (std::size_t i = 0; i < observed.size(); ++i) {
    const double d = observed[i] - expected[i];
    chi2 += d * d / expected[i];
  }
  return gsl_cdf_chisq_Q(chi2, static_cast<double>(observed.size() - 1));
}

TEST(FarReturn, SquareLatticeFollowsTheExteriorPoissonKernel) {
  // R = 10^6 keeps the truncation to lattice sites far below the bins.
  constexpr double kRadius = 1e6;
  // From strongly peaked to almost uniform arrival angles; the ratio also picks the stream, seeds
  // 15, 30 and 200.
  for (const double r_over_R : {1.5, 3.0, 20.0}) {
    auto rng = RandomSource::seeded(static_cast<std::uint64_t>(r_over_R * 10));
    const double phi0 = 0.7;
    const jump_coords<2> from = {static_cast<std::int32_t>(r_over_R * kRadius * std::cos(phi0)),
                                 static_cast<std::int32_t>(r_over_R * kRadius * std::sin(phi0))};
    // Taken from the truncated integer coordinates, so the law is that of the site the walker
    // really starts from.
    const double r = std::hypot(from[0], from[1]);
    const double rho = kRadius / r;
    constexpr int kBins = 24;
    constexpr int kDraws = 100000;
    std::vector<double> observed(kBins, 0);
    for (int i = 0; i < kDraws; ++i) {
      const auto p = far_return<2>(from, kRadius, rng);
      ASSERT_TRUE(p);
      ASSERT_NEAR(std::hypot((*p)[0], (*p)[1]), kRadius, 1.5);
      // The difference of two angles can leave the range of one turn: -3.84 is folded to 2.44, so
      // that bins are centred on the walker's own direction.
      double theta = std::atan2((*p)[1], (*p)[0]) - std::atan2(from[1], from[0]);
      theta = std::remainder(theta, 2 * std::numbers::pi);
      // An angle of exactly π would give bin 24; the clamp puts it in bin 23.
      const int bin =
          std::clamp(static_cast<int>((theta + std::numbers::pi) / (2 * std::numbers::pi) * kBins),
                     0, kBins - 1);
      observed[static_cast<std::size_t>(bin)] += 1;
    }
    // The integral of the kernel over the angle from -π. At r/R = 1.5 the factor is 5, so cdf(π/2)
    // is about 0.94 and some 87% of returns land on the half circle facing the walker.
    const auto cdf = [&](double theta) {
      return 0.5 + std::atan((1 + rho) / (1 - rho) * std::tan(theta / 2)) / std::numbers::pi;
    };
    std::vector<double> expected;
    for (int b = 0; b < kBins; ++b) {
      const double lo = -std::numbers::pi + 2 * std::numbers::pi * b / kBins;
      const double hi = lo + 2 * std::numbers::pi / kBins;
      expected.push_back(kDraws * (cdf(hi) - cdf(lo)));
    }
    EXPECT_GT(chi_square_p(observed, expected), 1e-3) << "r/R = " << r_over_R;
  }
}

TEST(FarReturn, CubicLatticeReturnsWithProbabilityROverRByTheKernel) {
  constexpr double kRadius = 1e5;
  auto rng = RandomSource::seeded(9);
  const jump_coords<3> from = {100000, 200000, 200000};  // r = 3R
  const double r = 3e5;
  constexpr int kDraws = 150000;
  constexpr int kBins = 20;
  std::vector<double> observed(kBins, 0);
  int returned = 0;
  for (int i = 0; i < kDraws; ++i) {
    const auto p = far_return<3>(from, kRadius, rng);
    if (!p) continue;
    // Escaped walkers are counted out before binning, so the bins hold the law of the landing
    // point given a return.
    ++returned;
    double dot = 0;
    double norm = 0;
    for (std::size_t a = 0; a < 3; ++a) {
      // The cast comes before the product because terms here reach 10^10, beyond 32 bits.
      dot += static_cast<double>((*p)[a]) * from[a];
      norm += static_cast<double>((*p)[a]) * (*p)[a];
    }
    ASSERT_NEAR(std::sqrt(norm), kRadius, 2.0);
    // Cosine of the angle between landing point and start. Equal steps in it cut the sphere into
    // bands of equal area.
    const double t = dot / (std::sqrt(norm) * r);
    observed[static_cast<std::size_t>(
        std::clamp(static_cast<int>((t + 1) / 2 * kBins), 0, kBins - 1))] += 1;
  }
  // Binomial: a third return, within four standard deviations.
  const double mean = kDraws / 3.0;
  // The mean is 50,000 and the standard deviation about 183, so the allowance is about 730.
  EXPECT_NEAR(returned, mean, 4 * std::sqrt(kDraws * (1.0 / 3) * (2.0 / 3)));
  // Inverse distances from the walker to the sphere's antipodal point (t = -1) and to its closest
  // point (t = 1); they scale the law below to run from 0 to 1. At r = 3R, cdf(0) is about 0.26,
  // so nearly three quarters land on the facing half.
  const double near = 1 / (r + kRadius);
  const double far = 1 / (r - kRadius);
  const auto cdf = [&](double t) {
    return (1 / std::sqrt(r * r + kRadius * kRadius - 2 * r * kRadius * t) - near) / (far - near);
  };
  std::vector<double> expected;
  for (int b = 0; b < kBins; ++b) {
    const double lo = -1 + 2.0 * b / kBins;
    // Scaled by the walkers that returned, not by all draws, so that both totals agree as
    // chi_square_p needs.
    expected.push_back(returned * (cdf(lo + 2.0 / kBins) - cdf(lo)));
  }
  EXPECT_GT(chi_square_p(observed, expected), 1e-3);
}

// Hit counts of the perimeter sites of a fixed aggregate by probes released
// on the sphere of its add radius, moved by `mode` with the return at twice
// that radius (unit steps could never walk out to the runs' R_far).
template <std::size_t D>
std::map<jump_coords<D>, double> perimeter_hits(const jump_system<RandomSource, D>& grown,
                                                walk_mode mode, int probes, std::uint64_t seed) {
  auto rng = RandomSource::seeded(seed);
  std::map<jump_coords<D>, double> hits;
  const auto& tables = lattice::first_exit_tables<D>::shared();
  using release = typename jump_system<RandomSource, D>::release_rule;
  // The count advances only on a hit: a probe that escapes in 3D is replaced by a new one, and the
  // hits always add up to `probes`.
  for (int i = 0; i < probes;) {
    const auto start = coords_of(release{}.template point<jump_point<D>>(grown.add_radius(), rng));
    const auto hit =
        first_contact(grown.space(), tables, mode, grown.add_radius(), start, rng, 2.0);
    if (!hit) continue;
    hits[*hit] += 1;
    ++i;
  }
  return hits;
}

// Two-sample χ² of homogeneity over the perimeter sites, sites with fewer
// than 10 hits in both samples pooled into one cell.
template <std::size_t D>
double homogeneity_p(const std::map<jump_coords<D>, double>& a,
                     const std::map<jump_coords<D>, double>& b) {
  // A site hit in one sample only keeps the zero that the map gives a new entry for the other.
  std::map<jump_coords<D>, std::pair<double, double>> both;
  for (const auto& [site, n] : a) both[site].first = n;
  for (const auto& [site, n] : b) both[site].second = n;
  std::vector<std::pair<double, double>> cells;
  std::pair<double, double> pooled{0, 0};
  for (const auto& [site, n] : both) {
    // The sum decides: hits of 15 and 2 are pooled, 12 and 9 keep their own cell. With samples of
    // equal size, each cell kept then expects at least 10 hits per sample.
    if (n.first + n.second < 20) {
      pooled.first += n.first;
      pooled.second += n.second;
    } else {
      cells.push_back(n);
    }
  }
  // An empty pool is left out, as its expected counts would be zero and the division below would
  // give NaN.
  if (pooled.first + pooled.second > 0) cells.push_back(pooled);
  double total_a = 0;
  double total_b = 0;
  for (const auto& c : cells) {
    total_a += c.first;
    total_b += c.second;
  }
  double chi2 = 0;
  for (const auto& c : cells) {
    const double row = c.first + c.second;
    // The share of the row each sample would have if both followed one law. For equal totals, a
    // row of 20 and 10 expects 15 each and adds 25/15 twice, about 3.3.
    const double ea = row * total_a / (total_a + total_b);
    const double eb = row * total_b / (total_a + total_b);
    chi2 += (c.first - ea) * (c.first - ea) / ea + (c.second - eb) * (c.second - eb) / eb;
  }
  return gsl_cdf_chisq_Q(chi2, static_cast<double>(cells.size() - 1));
}

TEST(JumpWalk, GrowthProbabilitiesEqualThoseOfUnitSteps) {
  {
    auto grown = jump_system<RandomSource, 2>::start(RandomSource::seeded(5), 60, 1.0f);
    while (grown.running()) grown.update();
    // The two modes draw from different seeds, so the samples are independent, as the two-sample
    // test assumes. The probes only read the aggregate.
    const auto jumps = perimeter_hits(grown, walk_mode::jumps, 20000, 21);
    const auto steps = perimeter_hits(grown, walk_mode::steps, 20000, 22);
    // Guards against a hollow pass: the comparison must rest on many distinct sites.
    EXPECT_GT(jumps.size(), 40u);
    EXPECT_GT(homogeneity_p<2>(jumps, steps), 1e-3);
  }
  {
    auto grown = jump_system<RandomSource, 3>::start(RandomSource::seeded(6), 30, 1.0f);
    while (grown.running()) grown.update();
    const auto jumps = perimeter_hits(grown, walk_mode::jumps, 20000, 23);
    const auto steps = perimeter_hits(grown, walk_mode::steps, 20000, 24);
    EXPECT_GT(jumps.size(), 60u);
    EXPECT_GT(homogeneity_p<3>(jumps, steps), 1e-3);
  }
}

TEST(JumpWalk, TheHomogeneityTestSeesAnotherAggregate) {
  // Its power: the same probes on the aggregate a few particles later (the
  // same seed grows the same first 60 particles) are told apart.
  auto small = jump_system<RandomSource, 2>::start(RandomSource::seeded(5), 60, 1.0f);
  while (small.running()) small.update();
  auto larger = jump_system<RandomSource, 2>::start(RandomSource::seeded(5), 64, 1.0f);
  while (larger.running()) larger.update();
  const auto a = perimeter_hits(small, walk_mode::jumps, 30000, 21);
  const auto b = perimeter_hits(larger, walk_mode::jumps, 30000, 22);
  // The bound is reversed here. The first extra particle sits on a perimeter site of the smaller
  // aggregate, where probes of the larger one can no longer score a hit.
  EXPECT_LT(homogeneity_p<2>(a, b), 1e-6);
}

// The mass–radius dimension about the seed: a least-squares slope of
// log N(r) against log r over r from 4 to a third of the cluster radius.
template <typename System>
double mass_radius_dimension(const System& s) {
  // Sorted distances turn N(r) into a binary search; upper_bound also counts particles at exactly
  // r.
  std::vector<double> r;
  for (const auto& p : s.particles()) r.push_back(distance_of(coords_of(p)));
  std::sort(r.begin(), r.end());
  std::vector<double> x;
  std::vector<double> y;
  // A constant factor spaces the points evenly in log r. The seed at distance 0 keeps N at 1 or
  // more, so its logarithm is finite. A slope needs two radii, 4 and 4.8, hence a cluster radius
  // above 14.4.
  for (double radius = 4; radius < s.cluster_radius() / 3; radius *= 1.2) {
    const auto n = std::upper_bound(r.begin(), r.end(), radius) - r.begin();
    x.push_back(std::log(radius));
    y.push_back(std::log(static_cast<double>(n)));
  }
  double mx = 0;
  double my = 0;
  for (std::size_t i = 0; i < x.size(); ++i) {
    mx += x[i];
    my += y[i];
  }
  mx /= static_cast<double>(x.size());
  my /= static_cast<double>(x.size());
  double sxy = 0;
  double sxx = 0;
  for (std::size_t i = 0; i < x.size(); ++i) {
    sxy += (x[i] - mx) * (y[i] - my);
    sxx += (x[i] - mx) * (x[i] - mx);
  }
  // If N grew as r², each step would add 0.182 to x and 0.365 to y, a slope of 2.
  return sxy / sxx;
}

TEST(JumpSystem, GrowsAggregatesOfDlasDimension) {
  auto square = jump_system<RandomSource, 2>::start(RandomSource::seeded(3), 20000, 1.0f);
  while (square.running()) square.advance(1 << 20);
  // The seed particle is included in the count: release() ends the run once the size reaches the
  // maximum.
  EXPECT_EQ(square.particles().size(), 20000u);
  EXPECT_NEAR(mass_radius_dimension(square), 1.71, 0.1);
  auto cubic = jump_system<RandomSource, 3>::start(RandomSource::seeded(3), 5000, 1.0f);
  while (cubic.running()) cubic.advance(1 << 20);
  EXPECT_NEAR(mass_radius_dimension(cubic), 2.5, 0.25);
}

template <std::size_t D>
void expect_restore_continues(std::uint64_t seed) {
  // Sticking with probability one half makes the number of draws per contact vary, so a lost or
  // extra draw would soon shift everything after it.
  auto a = jump_system<RandomSource, D>::start(RandomSource::seeded(seed), 400, 0.5f);
  // Stops after a fixed number of updates wherever the walk then is, or earlier if the run ends,
  // so a walker may be in flight in the snapshot.
  a.advance(150000);
  auto b = jump_system<RandomSource, D>::restore(a.snapshot());
  ASSERT_TRUE(b) << b.error().message;
  while (a.running()) a.advance(1 << 16);
  while (b->running()) b->advance(1 << 16);
  EXPECT_EQ(a.particles(), b->particles());
  // Equal particles alone could hide a difference in draws made after the last one stuck; equal
  // generator states rule that out.
  for (int k = 0; k < 4; ++k) EXPECT_EQ(a.rng().state(k), b->rng().state(k));
}

TEST(JumpSystem, ARestoredSystemContinuesDrawForDraw) {
  expect_restore_continues<2>(1);
  expect_restore_continues<2>(2);
  expect_restore_continues<3>(3);
}

TEST(JumpSystem, RestoreRefusesStatesNoRunReaches) {
  auto grown = jump_system<RandomSource, 2>::start(RandomSource::seeded(4), 50, 1.0f);
  while (grown.running()) grown.update();
  struct Case {
    const char* what;
    void (*spoil)(system_state<lattice::square_point>&);
  };
  // restore() reports the first check that fails, so each case must pass all the checks made
  // before its own.
  const Case cases[] = {
      {"no particles", [](auto& s) { s.particles.clear(); }},
      {"the first particle is not the origin", [](auto& s) { s.particles[0].x = 3; }},
      {"a particle occupies a cell twice",
       [](auto& s) {
         // The copy makes 51 particles, over the limit of 50; without the higher maximum the size
         // check would refuse first.
         s.particles.push_back(s.particles[4]);
         s.max_particles = 1000;
       }},
      {"radii other than the particles give", [](auto& s) { s.radii.add_radius += 1; }},
      {"an all-zero random state",
       [](auto& s) {
         s.rng = {0, 0, 0, 0};
       }},
      {"a walker on an occupied cell or after the end", [](auto& s) { s.walker = s.particles[2]; }},
      {"more particles than the run grows", [](auto& s) { s.max_particles = 10; }},
  };
  for (const Case& c : cases) {
    // A fresh snapshot for each case keeps one case's damage out of the next.
    auto state = grown.snapshot();
    c.spoil(state);
    const auto restored = jump_system<RandomSource, 2>::restore(state);
    ASSERT_FALSE(restored) << c.what;
    EXPECT_EQ(restored.error().message, std::string("inconsistent engine state: ") + c.what);
  }
}

}  // namespace
}  // namespace dla::engine
