// The probe walk against exact laws: on a single site the hits are uniform
// over its neighbours; on a straight segment they follow the harmonic measure
// of a segment, density ∝ 1/√(a² − x²), away from its ends; on 2D DLA the
// measure obeys Makarov's theorem (D_1 = 1) and Halsey's law (τ(3) = D on the
// same boxes). Counts depend on the seed alone, not on the chunks. Off the
// lattice the probes are the continuum walk's (whose contact points are
// checked against the same laws in continuum_system_test): here, that each
// is counted on the particle it touched.
#include "dla/harmonic/probe_run.hpp"

#include <gsl/gsl_cdf.h>
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <limits>
#include <numbers>
#include <string>
#include <utility>
#include <vector>

#include "dla/continuum/continuum_system.hpp"
#include "dla/engine/run.hpp"
#include "dla/harmonic/multifractal.hpp"

namespace dla::harmonic {
namespace {

using space::aggregate;
using space::site;

// The χ² statistic's upper tail probability for observed against expected
// counts (expected in any units; scaled to the observed total).
double chi_square_tail(const std::vector<double>& observed, const std::vector<double>& expected) {
  double total_observed = 0, total_expected = 0;
  for (double o : observed) total_observed += o;
  for (double e : expected) total_expected += e;
  double chi2 = 0;
  for (std::size_t i = 0; i < observed.size(); ++i) {
    const double e = expected[i] * total_observed / total_expected;
    chi2 += (observed[i] - e) * (observed[i] - e) / e;
  }
  return gsl_cdf_chisq_Q(chi2, static_cast<double>(observed.size() - 1));
}

// Every law is checked on both walks.
class ProbeWalk : public ::testing::TestWithParam<probe_walk> {};

INSTANTIATE_TEST_SUITE_P(Walks, ProbeWalk, ::testing::Values(probe_walk::steps, probe_walk::jumps),
                         [](const auto& info) {
                           return info.param == probe_walk::steps ? "Steps" : "Jumps";
                         });

TEST_P(ProbeWalk, HitsOnASingleSiteAreUniformOverItsNeighbours) {
  // In 3D most probes escape and are released again: fewer of them.
  for (const auto& [dim, probes] : {std::pair{2, 20000}, std::pair{3, 4000}}) {
    const aggregate seed{*dla::space::lattice_of_dim(dim), {{0, 0, 0}}};
    auto run = probe_run::start(seed, 3, GetParam());
    ASSERT_TRUE(run);
    const probe_counts& counts = run->counts();
    ASSERT_EQ(counts.sites.size(), std::size_t(2 * dim));
    run->advance(static_cast<std::uint64_t>(probes));
    EXPECT_EQ(counts.probes, static_cast<std::uint64_t>(probes));
    std::vector<double> observed;
    for (std::size_t i = 0; i < counts.sites.size(); ++i) observed.push_back(counts.hits(i));
    EXPECT_GT(chi_square_tail(observed, std::vector<double>(observed.size(), 1.0)), 1e-3)
        << "dim " << dim;
  }
}

TEST_P(ProbeWalk, HitsOnASegmentFollowItsHarmonicMeasure) {
  // Sites x = -L..L on one row. The probes that reach the row from above or
  // below at column x, summed over both sides, are the harmonic measure of a
  // segment of half-length a ≈ L + 1/2 over [x − 1/2, x + 1/2]:
  // ∝ asin((x + 1/2)/a) − asin((x − 1/2)/a). Compared on the middle half,
  // where the lattice's ends do not matter.
  constexpr int L = 24;
  aggregate segment{dla::space::kind::square, {}};
  for (int x = 0; x <= L; ++x) {
    segment.points.push_back({x, 0, 0});
    if (x > 0) segment.points.push_back({-x, 0, 0});
  }
  auto run = probe_run::start(segment, 8, GetParam());
  ASSERT_TRUE(run);
  run->advance(20000);
  const probe_counts& counts = run->counts();
  const double a = L + 0.5;
  std::vector<double> observed(L + 1, 0.0), expected(L + 1, 0.0);
  for (std::size_t i = 0; i < counts.sites.size(); ++i) {
    const site& s = counts.sites[i];
    if (s.y == 0 || std::abs(s.x) > L / 2) continue;
    observed[static_cast<std::size_t>(s.x + L / 2)] += static_cast<double>(counts.hits(i));
  }
  observed.resize(L + 1);
  for (int x = -L / 2; x <= L / 2; ++x) {
    expected[static_cast<std::size_t>(x + L / 2)] =
        std::asin((x + 0.5) / a) - std::asin((x - 0.5) / a);
  }
  EXPECT_GT(chi_square_tail(observed, expected), 1e-3);
  // The ends are hit far more often than the middle: the law's edge singularity.
  std::uint64_t middle = 0, ends = 0;
  for (std::size_t i = 0; i < counts.sites.size(); ++i) {
    const site& s = counts.sites[i];
    if (s.y != 0 && s.x == 0) middle += counts.hits(i);
    if (s.y != 0 && s.x == L) ends += counts.hits(i);
  }
  EXPECT_GT(ends, 3 * middle);
}

TEST_P(ProbeWalk, CountsDependOnTheSeedAloneNotOnTheChunks) {
  const aggregate line{dla::space::kind::square, {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {2, 1, 0}}};
  auto whole = probe_run::start(line, 17, GetParam());
  auto pieces = probe_run::start(line, 17, GetParam());
  auto other = probe_run::start(line, 18, GetParam());
  whole->advance(3000);
  for (int k : {1, 999, 1000, 1000}) pieces->advance(static_cast<std::uint64_t>(k));
  other->advance(3000);
  EXPECT_EQ(whole->counts().batch_hits, pieces->counts().batch_hits);
  EXPECT_NE(whole->counts().batch_hits, other->counts().batch_hits);
  // The probes' stream is not the growth stream of the same seed.
  auto probes = probe_stream(17);
  auto growth = random::RandomSource::seeded(17);
  EXPECT_NE(probes.next64(), growth.next64());
}

TEST(ProbeRun, RefusesAggregatesItCannotProbe) {
  for (const dla::space::kind kind : {dla::space::kind::square, dla::space::kind::cubic}) {
    EXPECT_FALSE(probe_run::start(aggregate{kind, {}}, 1));
    const auto far = probe_run::start(aggregate{kind, {{0, 0, 0}, {0, 30000, 0}}}, 1);
    ASSERT_FALSE(far);
    EXPECT_NE(far.error().message.find("too far"), std::string::npos) << far.error().message;
  }
}

TEST_P(ProbeWalk, DlaObeysMakarov) {
  // 2D DLA clusters of the engine's own growth, their growth probabilities
  // from the probes: the information dimension is 1 (Makarov). At 1,000
  // particles one cluster's D_1 strays by a few hundredths from seed to
  // seed, far more than its probe error, so the mean of two is tested. The
  // fit leaves out the lattice's own scale, the boxes of side 2: from 2 to 4
  // the information sum rises by about 0.89 ln 2 on every cluster, of any size
  // (a box of 2 × 2 sites resolves the sites round a tip, not the
  // aggregate), which at this size, with only 2 to 16 to fit, holds the
  // whole-grid D_1 near 0.95. (Halsey's
  // τ(3) = D needs larger clusters: at this size the branches' one-site width
  // holds the box count of the cluster near 1.4 at every side the grid has;
  // scripts/harmonic-check tests it at 10,000 particles.)
  double sum = 0;
  for (std::uint64_t seed : {1, 2}) {
    auto system = engine::square_system(seed, 1000, 1.0f);
    engine::run(system);
    aggregate cluster{dla::space::kind::square, {}};
    for (const auto& p : system.particles()) cluster.points.push_back({p.x, p.y, 0});
    auto run = probe_run::start(cluster, seed, GetParam());
    ASSERT_TRUE(run);
    run->advance(10000);
    auto grid = default_grid(run->counts().sites);
    ASSERT_TRUE(grid);
    ASSERT_EQ(grid->sides, (std::vector<std::int64_t>{2, 4, 8, 16}));
    grid->sides.erase(grid->sides.begin());
    const spectrum_estimate e = estimate_spectrum(run->counts(), *grid, std::vector<double>{1});
    EXPECT_LT(e.errors[0].dq, 0.01) << "seed " << seed;
    sum += e.rows[0].dq;
  }
  EXPECT_NEAR(sum / 2, 1.0, 0.05);
}

TEST(ProbeRun, TauOfThreeDoesNotDependOnWhereTheBoxesStart) {
  // Σ p^3 is carried by a few tips, and on one grid whether a box edge
  // splits a tip moves τ(3) of a 1,000-particle cluster by 0.13–0.24 between
  // the cluster and its mirror images (the grid starts at the lowest
  // corner, so each image is cut elsewhere). Averaged over the default
  // grid's shifted positions the images agree.
  auto system = engine::square_system(2, 1000, 1.0f);
  engine::run(system);
  aggregate cluster{dla::space::kind::square, {}};
  for (const auto& p : system.particles()) cluster.points.push_back({p.x, p.y, 0});
  auto run = probe_run::start(cluster, 2, probe_walk::jumps);
  ASSERT_TRUE(run);
  run->advance(10000);
  const std::vector<double> orders = {3};
  std::vector<double> tau;
  for (int image = 0; image < 8; ++image) {
    probe_counts counts = run->counts();
    for (space::site& s : counts.sites) {
      if (image & 1) s.x = -s.x;
      if (image & 2) s.y = -s.y;
      if (image & 4) std::swap(s.x, s.y);
    }
    const auto grid = default_grid(counts.sites);
    ASSERT_TRUE(grid);
    tau.push_back(estimate_spectrum(counts, *grid, orders).rows[0].tau);
  }
  const auto [low, high] = std::minmax_element(tau.begin(), tau.end());
  EXPECT_LT(*high - *low, 0.05) << "from " << *low << " to " << *high;
}

// A DLA cluster on each lattice (300 square, 100 cubic particles): 25,000
// (square) and 15,000 (cubic) probes by each walk, compared site by site by the two-sample χ²
// (sites with fewer than 10 hits in both runs together are pooled into one bin).
TEST(ProbeRun, StepsAndJumpsGiveTheSameProbabilitiesSiteBySite) {
  aggregate square{dla::space::kind::square, {}}, cubic{dla::space::kind::cubic, {}};
  auto grown = engine::square_system(4, 300, 1.0f);
  engine::run(grown);
  for (const auto& p : grown.particles()) square.points.push_back({p.x, p.y, 0});
  auto grown3 = engine::cubic_sphere_system(4, 100, 1.0f);
  engine::run(grown3);
  for (const auto& p : grown3.particles()) cubic.points.push_back({p.r[0], p.r[1], p.r[2]});
  for (const aggregate* cluster : {&square, &cubic}) {
    auto steps = probe_run::start(*cluster, 21, probe_walk::steps);
    auto jumps = probe_run::start(*cluster, 22, probe_walk::jumps);
    ASSERT_TRUE(steps && jumps);
    const std::uint64_t probes = cluster->kind == dla::space::kind::square ? 25000 : 15000;
    steps->advance(probes);
    jumps->advance(probes);
    ASSERT_EQ(steps->counts().sites, jumps->counts().sites);
    double chi2 = 0, pooled_a = 0, pooled_b = 0;
    int bins = 0;
    for (std::size_t i = 0; i < steps->counts().sites.size(); ++i) {
      const double a = static_cast<double>(steps->counts().hits(i));
      const double b = static_cast<double>(jumps->counts().hits(i));
      if (a + b < 10) {
        pooled_a += a, pooled_b += b;
        continue;
      }
      chi2 += (a - b) * (a - b) / (a + b);
      ++bins;
    }
    if (pooled_a + pooled_b > 0) {
      chi2 += (pooled_a - pooled_b) * (pooled_a - pooled_b) / (pooled_a + pooled_b);
      ++bins;
    }
    ASSERT_GT(bins, 100) << "dim " << dla::space::row(cluster->kind).dim;
    EXPECT_GT(gsl_cdf_chisq_Q(chi2, bins - 1), 1e-3)
        << "dim " << dla::space::row(cluster->kind).dim << ": chi2 " << chi2 << " over " << bins;
  }
}

// Off the lattice: centres of a row of touching particles x = -m..m, y = 0.
std::vector<std::array<double, 3>> row_of(int m) {
  std::vector<std::array<double, 3>> row;
  for (int k = -m; k <= m; ++k) row.push_back({static_cast<double>(k), 0.0, 0.0});
  return row;
}

TEST(ContinuumProbes, OneParticleTakesEveryProbeInEitherDimension) {
  for (const space::kind kind : {space::kind::continuum_2d, space::kind::continuum_3d}) {
    const int dim = space::row(kind).dim;
    const std::vector<std::array<double, 3>> one = {{0.25, -3.5, 7.0}};
    auto run = probe_run::start_continuum(kind, one, 4);
    ASSERT_TRUE(run) << run.error().message;
    run->advance(500);
    const probe_counts& counts = run->counts();
    EXPECT_EQ(counts.probes, 500u);
    ASSERT_EQ(counts.sites.size(), 1u);
    EXPECT_EQ(counts.hits(0), 500u);
    // The cell of the centre (the floor of each coordinate; z only in 3D).
    EXPECT_EQ(counts.sites[0], (site{0, -4, dim == 3 ? 7 : 0}));
    EXPECT_EQ(counts.centres[0][2], dim == 3 ? 7.0 : 0.0);
  }
}

TEST(ContinuumProbes, HitsPerParticleOnARowFollowTheSegmentsHarmonicMeasure) {
  // The particle k in the middle part of the row takes the segment's
  // harmonic measure over [k − 1/2, k + 1/2], ∝ asin((k + 1/2)/a) −
  // asin((k − 1/2)/a), a = m + 2 (the walkers' centres meet a slab about the
  // line, whose capacity is that of a segment one diameter longer at each end;
  // see continuum_system_test).
  constexpr int m = 40, inner = 24;
  auto run = probe_run::start_continuum(space::kind::continuum_2d, row_of(m), 9);
  ASSERT_TRUE(run);
  run->advance(40000);
  const probe_counts& counts = run->counts();
  ASSERT_EQ(counts.sites.size(), static_cast<std::size_t>(2 * m + 1));
  const double a = m + 2.0;
  std::vector<double> observed, expected;
  for (int k = -inner; k <= inner; ++k) {
    observed.push_back(static_cast<double>(counts.hits(static_cast<std::size_t>(k + m))));
    expected.push_back(std::asin((k + 0.5) / a) - std::asin((k - 0.5) / a));
  }
  EXPECT_GT(chi_square_tail(observed, expected), 1e-3);
  // Every probe is counted once, and the end particles take far more than
  // the middle one: the law's edge singularity.
  std::uint64_t total = 0;
  for (std::size_t i = 0; i < counts.sites.size(); ++i) total += counts.hits(i);
  EXPECT_EQ(total, 40000u);
  EXPECT_GT(counts.hits(0), 3 * counts.hits(m));
  EXPECT_GT(counts.hits(2 * m), 3 * counts.hits(m));
}

TEST(ContinuumProbes, CountsDependOnTheSeedAloneNotOnTheChunks) {
  for (const space::kind kind : {space::kind::continuum_2d, space::kind::continuum_3d}) {
    const int dim = space::row(kind).dim;
    const auto row = row_of(3);
    auto whole = probe_run::start_continuum(kind, row, 17);
    auto pieces = probe_run::start_continuum(kind, row, 17);
    auto other = probe_run::start_continuum(kind, row, 18);
    whole->advance(2000);
    for (int k : {1, 999, 1000}) pieces->advance(static_cast<std::uint64_t>(k));
    other->advance(2000);
    EXPECT_EQ(whole->counts().batch_hits, pieces->counts().batch_hits) << "dim " << dim;
    EXPECT_EQ(whole->contact_counts().sites, pieces->contact_counts().sites) << "dim " << dim;
    EXPECT_EQ(whole->contact_counts().batch_hits, pieces->contact_counts().batch_hits)
        << "dim " << dim;
    EXPECT_NE(whole->counts().batch_hits, other->counts().batch_hits) << "dim " << dim;
  }
}

TEST(ContinuumProbes, RefusesWhatTheWalkCannotProbe) {
  const double inf = std::numeric_limits<double>::infinity();
  using space::kind;
  struct bad {
    kind in;
    std::vector<std::array<double, 3>> centres;
    std::string message;
  };
  const std::vector<bad> cases = {
      {kind::continuum_2d, {}, "no particles"},
      {kind::cubic, {{0, 0, 0}}, "not a space off the lattice"},
      {kind::continuum_2d,
       {{0, 0, 0}, {0.5, 0, 0}},
       "particles 1 and 2 overlap (centres 0.5 apart"},
      // In 2D z is ignored; in 3D it separates them.
      {kind::continuum_2d, {{0, 0, 0}, {0, 0, 5}}, "particles 1 and 2 overlap"},
      {kind::continuum_3d, {{0, 0, 0}, {inf, 0, 0}}, "particle 2: a coordinate that is not finite"},
      {kind::continuum_2d, {{0, 2e9, 0}}, "beyond 1e9"},
  };
  for (const bad& c : cases) {
    const auto run = probe_run::start_continuum(c.in, c.centres, 1);
    ASSERT_FALSE(run) << c.message;
    EXPECT_NE(run.error().message.find(c.message), std::string::npos) << run.error().message;
  }
  EXPECT_TRUE(probe_run::start_continuum(
      kind::continuum_3d, std::vector<std::array<double, 3>>{{0, 0, 0}, {0, 0, 5}}, 1));
}

TEST(ContinuumProbes, ContactCellsHoldEveryProbeNextToTheParticleItTouched) {
  const auto row = row_of(5);
  auto run = probe_run::start_continuum(space::kind::continuum_2d, row, 3);
  ASSERT_TRUE(run);
  run->advance(3000);
  const probe_counts& cells = run->contact_counts();
  EXPECT_EQ(cells.probes, 3000u);
  std::uint64_t total = 0;
  for (std::size_t i = 0; i < cells.sites.size(); ++i) {
    total += cells.hits(i);
    // A walker touching a particle of the row y = 0 has its centre within 1 of it.
    EXPECT_GE(cells.sites[i].y, -1);
    EXPECT_LE(cells.sites[i].y, 0);
    EXPECT_GE(cells.sites[i].x, -6);
    EXPECT_LE(cells.sites[i].x, 5);
  }
  EXPECT_EQ(total, 3000u);
  EXPECT_GT(cells.sites.size(), 20u);
}

TEST(ContinuumProbes, DlaObeysMakarov) {
  // 1,000-particle off-lattice clusters of the continuum walk's own growth,
  // 10,000 probes each, the spectrum over the contact cells: the mean D_1 of
  // eight seeds is 1 (Makarov). One cluster's D_1 scatters by about 0.04 at
  // this size, so fewer seeds leave the mean's error near the tolerance.
  double sum = 0;
  for (std::uint64_t seed = 1; seed <= 8; ++seed) {
    continuum::continuum_system<2> system({{0.0, 0.0}}, 1.0, random::RandomSource::seeded(seed));
    while (system.particles().size() < 1000) system.add_particle();
    std::vector<std::array<double, 3>> centres;
    for (const auto& p : system.particles()) centres.push_back({p[0], p[1], 0.0});
    auto run = probe_run::start_continuum(space::kind::continuum_2d, centres, seed);
    ASSERT_TRUE(run);
    run->advance(10000);
    const auto grid = default_grid(run->contact_counts().sites);
    ASSERT_TRUE(grid);
    const spectrum_estimate e =
        estimate_spectrum(run->contact_counts(), *grid, std::vector<double>{1});
    EXPECT_LT(e.errors[0].dq, 0.01) << "seed " << seed;
    sum += e.rows[0].dq;
  }
  EXPECT_NEAR(sum / 8, 1.0, 0.05);
}

}  // namespace
}  // namespace dla::harmonic
