// Tests of the continuum walk and growth: the release and first-contact laws
// against their exact forms (uniform on a single seed; the harmonic measure of
// a segment on a line of touching disks), the geometry of every join (touching
// one particle, overlapping none), reproducibility and resumption to the bit,
// and the dimension of small aggregates against the known DLA values.
#include "dla/continuum/continuum_system.hpp"

#include <gsl/gsl_fit.h>
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "dla/random/test_statistics.hpp"

namespace dla::continuum {
namespace {

using random::RandomSource;
using namespace random::testing;
constexpr double pi = std::numbers::pi;

template <int D>
continuum_system<D> seeded(std::uint64_t seed, double stick = 1.0,
                           std::vector<real_point<D>> start = {real_point<D>{}}) {
  return continuum_system<D>(std::move(start), stick, RandomSource::seeded(seed));
}

TEST(ContinuumSystemTest, FirstContactsOnOneDiskAreUniformInAngle) {
  auto system = seeded<2>(21);
  constexpr std::size_t cells = 48;
  std::vector<std::uint64_t> counts(cells);
  for (int k = 0; k < 20000; ++k) {
    const auto c = system.first_contact();
    ASSERT_EQ(c.particle, 0u);
    ASSERT_NEAR(norm2<2>(c.at), 1.0, 1e-12);
    counts[cell_of(std::atan2(c.at[1], c.at[0]), -pi, pi, cells)]++;
  }
  EXPECT_GT(chi_square_uniform_p(counts), 1e-3);
}

TEST(ContinuumSystemTest, FirstContactsOnOneBallAreUniformOnTheSphere) {
  auto system = seeded<3>(22);
  constexpr std::size_t cells = 36;
  std::vector<std::uint64_t> azimuth(cells);
  std::vector<double> z;
  for (int k = 0; k < 20000; ++k) {
    const auto c = system.first_contact();
    ASSERT_NEAR(norm2<3>(c.at), 1.0, 1e-12);
    z.push_back(c.at[2]);
    azimuth[cell_of(std::atan2(c.at[1], c.at[0]), -pi, pi, cells)]++;
  }
  EXPECT_LT(ks_statistic(z, [](double t) { return (t + 1) / 2; }), ks_limit);
  EXPECT_GT(chi_square_uniform_p(azimuth), 1e-3);
  // The 3D walkers that escaped were replaced by new ones from the sphere.
  EXPECT_GT(system.counts().escapes, 0u);
}

// On a line of 2m + 1 touching disks the first contacts follow the harmonic
// measure of a segment [-a, a] seen from infinity, density 1 / (pi sqrt(a^2 -
// x^2)) on each side: the disk k in the middle part is met with probability
// proportional to asin((k + 1/2) / a) - asin((k - 1/2) / a). The walkers'
// centres meet a slab of half-width 1 about the line of centres, which is
// longer, as a conductor, than the line: an ellipse of semi-axes m + 1 and 1
// has the capacity of a segment of half-length a = m + 2, and so (within the
// error of 40,000 walkers) has this one.
TEST(ContinuumSystemTest, FirstContactsOnALineFollowTheSegmentsHarmonicMeasure) {
  constexpr int m = 40, inner = 24;
  std::vector<real_point<2>> line;
  for (int k = -m; k <= m; ++k) line.push_back({static_cast<double>(k), 0.0});
  auto system = seeded<2>(23, 1.0, line);
  std::vector<std::uint64_t> counts(2 * inner + 1);
  std::uint64_t above = 0, below = 0;
  for (int n = 0; n < 40000; ++n) {
    const auto c = system.first_contact();
    const int k = static_cast<int>(c.particle) - m;
    (c.at[1] > 0 ? above : below)++;
    if (std::abs(k) <= inner) counts[static_cast<std::size_t>(k + inner)]++;
  }
  const double a = m + 2.0;
  std::vector<double> p;
  double total = 0;
  for (int k = -inner; k <= inner; ++k) {
    p.push_back(std::asin((k + 0.5) / a) - std::asin((k - 0.5) / a));
    total += p.back();
  }
  for (double& v : p) v /= total;
  EXPECT_GT(chi_square_p(counts, p), 1e-3);
  // Both faces alike, and the middle part takes its share of all contacts.
  EXPECT_NEAR(static_cast<double>(above) / (above + below), 0.5, 0.01);
  std::uint64_t middle = 0;
  for (auto v : counts) middle += v;
  EXPECT_NEAR(static_cast<double>(middle) / 40000, total / pi, 0.01);
}

template <typename T>
class ContinuumGrowthTest : public ::testing::Test {};
using Dimensions = ::testing::Types<std::integral_constant<int, 2>, std::integral_constant<int, 3>>;
TYPED_TEST_SUITE(ContinuumGrowthTest, Dimensions);

// Every particle joins touching an earlier one and overlapping none, with
// every sticking probability.
TYPED_TEST(ContinuumGrowthTest, EveryJoinTouchesAnEarlierParticleAndOverlapsNone) {
  constexpr int D = TypeParam::value;
  for (const double stick : {1.0, 0.3}) {
    auto system = seeded<D>(31, stick);
    for (int k = 0; k < 1500; ++k) system.add_particle();
    const auto& p = system.particles();
    ASSERT_EQ(p.size(), 1501u);
    for (std::size_t j = 1; j < p.size(); ++j) {
      double nearest = std::numeric_limits<double>::infinity();
      for (std::size_t i = 0; i < j; ++i) nearest = std::min(nearest, distance2<D>(p[i], p[j]));
      ASSERT_NEAR(std::sqrt(nearest), 1.0, 1e-12) << "particle " << j << " stick " << stick;
    }
  }
}

TYPED_TEST(ContinuumGrowthTest, TheSameSeedGrowsTheSameBitsAndAResumedRunContinuesIt) {
  constexpr int D = TypeParam::value;
  auto a = seeded<D>(41), b = seeded<D>(41), other = seeded<D>(42);
  for (int k = 0; k < 800; ++k) {
    a.add_particle();
    b.add_particle();
    other.add_particle();
  }
  EXPECT_EQ(a.particles(), b.particles());
  EXPECT_NE(a.particles(), other.particles());
  // A system made from a's particles and random state carries on as a does.
  const auto& s = a.rng();
  continuum_system<D> resumed(
      a.particles(), 1.0, RandomSource::from_state(s.state(0), s.state(1), s.state(2), s.state(3)));
  for (int k = 0; k < 800; ++k) {
    a.add_particle();
    resumed.add_particle();
  }
  EXPECT_EQ(a.particles(), resumed.particles());
}

// The radius of gyration of the first n particles against n on a grid from
// n = 100 to all of them: D = 1 / slope of the log-log line.
template <int D>
double gyration_dimension(const std::vector<real_point<D>>& p) {
  std::vector<double> logn, logr;
  real_point<D> sum{};
  double sum2 = 0;
  std::size_t next = 100;
  for (std::size_t n = 1; n <= p.size(); ++n) {
    sum = sum + p[n - 1];
    sum2 += norm2<D>(p[n - 1]);
    if (n == next || n == p.size()) {
      const double nn = static_cast<double>(n);
      const double rg2 = sum2 / nn - norm2<D>((1.0 / nn) * sum);
      logn.push_back(std::log(nn));
      logr.push_back(0.5 * std::log(rg2));
      next = static_cast<std::size_t>(next * 1.25);
    }
  }
  double c0, c1, cov00, cov01, cov11, sumsq;
  gsl_fit_linear(logn.data(), 1, logr.data(), 1, logn.size(), &c0, &c1, &cov00, &cov01, &cov11,
                 &sumsq);
  return 1.0 / c1;
}

// Small aggregates: a few seeds of a few thousand particles already give the
// known dimensions (1.71 in 2D, about 2.5 in 3D) within the spread of sizes
// this small.
TYPED_TEST(ContinuumGrowthTest, SmallAggregatesHaveTheKnownDimension) {
  constexpr int D = TypeParam::value;
  const std::size_t n = D == 2 ? 6000 : 5000;
  double mean = 0;
  constexpr int seeds = 4;
  for (int seed = 1; seed <= seeds; ++seed) {
    auto system = seeded<D>(static_cast<std::uint64_t>(seed));
    for (std::size_t k = 1; k < n; ++k) system.add_particle();
    mean += gyration_dimension<D>(system.particles()) / seeds;
  }
  if (D == 2) {
    EXPECT_NEAR(mean, 1.71, 0.06);
  } else {
    EXPECT_NEAR(mean, 2.5, 0.15);
  }
}

}  // namespace
}  // namespace dla::continuum
