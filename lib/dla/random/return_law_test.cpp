// Tests of the return laws against their densities: the 2D exterior Poisson
// kernel, and in 3D the return probability R / r and the 3D exterior kernel,
// by chi-square over cells whose probabilities are integrated from the
// density formulas (fixed seeds), from near and far starting points.
#include "dla/random/return_law.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "dla/random/random_source.hpp"
#include "dla/random/test_statistics.hpp"

namespace dla::random {
namespace {

using namespace testing;
constexpr double pi = std::numbers::pi;

struct start_case {
  double r, R, angle;  // the walker at r (cos angle, sin angle [, 0]), sphere radius R
};

class ReturnToCircleTest : public ::testing::TestWithParam<start_case> {};

TEST_P(ReturnToCircleTest, HitsTheCircleWithTheExteriorPoissonKernel) {
  const auto [r, R, angle] = GetParam();
  auto rng = RandomSource::seeded(static_cast<std::uint64_t>(r * 1000 + R));
  const std::array<double, 2> from{r * std::cos(angle), r * std::sin(angle)};
  constexpr std::size_t cells = 60;
  std::vector<std::uint64_t> counts(cells);
  for (int k = 0; k < 100000; ++k) {
    const auto p = return_to_circle(from, R, rng);
    ASSERT_NEAR(std::sqrt(p[0] * p[0] + p[1] * p[1]), R, 1e-12 * R);
    // The angle of the hit from the walker's direction, in [-pi, pi).
    double theta = std::atan2(p[1], p[0]) - angle;
    theta = std::remainder(theta, 2 * pi);
    counts[cell_of(theta, -pi, pi, cells)]++;
  }
  const auto kernel = [&](double t) {
    return (r * r - R * R) / (2 * pi * (r * r + R * R - 2 * r * R * std::cos(t)));
  };
  EXPECT_GT(chi_square_p(counts, cell_probabilities(kernel, -pi, pi, cells)), 1e-3);
}

INSTANTIATE_TEST_SUITE_P(Starts, ReturnToCircleTest,
                         ::testing::Values(start_case{10.5, 10, 0.3}, start_case{30, 10, 2.0},
                                           start_case{1000, 7, -1.2},
                                           start_case{250.0, 200.0, 3.1}));

class ReturnToSphereTest : public ::testing::TestWithParam<start_case> {};

TEST_P(ReturnToSphereTest, ReturnsWithProbabilityROverRThenByTheExteriorKernel) {
  const auto [r, R, angle] = GetParam();
  auto rng = RandomSource::seeded(static_cast<std::uint64_t>(r * 1000 + R) + 2);
  // A direction off every axis, so the frame about it is a general one.
  const double c = std::cos(angle), s = std::sin(angle);
  const std::array<double, 3> e{c * 0.6, s * 0.6, 0.8};
  const std::array<double, 3> from{r * e[0], r * e[1], r * e[2]};
  constexpr std::size_t cells = 50;
  std::vector<std::uint64_t> height(cells), azimuth(cells);
  constexpr int walkers = 100000;
  int returned = 0;
  // A frame about e for the azimuth: e1 horizontal, e2 = e x e1.
  const std::array<double, 3> e1{-s, c, 0};
  const std::array<double, 3> e2{e[1] * e1[2] - e[2] * e1[1], e[2] * e1[0] - e[0] * e1[2],
                                 e[0] * e1[1] - e[1] * e1[0]};
  for (int k = 0; k < walkers; ++k) {
    const auto p = return_to_sphere(from, R, rng);
    if (!p) continue;
    ++returned;
    ASSERT_NEAR(std::sqrt((*p)[0] * (*p)[0] + (*p)[1] * (*p)[1] + (*p)[2] * (*p)[2]), R, 1e-12 * R);
    height[cell_of(((*p)[0] * e[0] + (*p)[1] * e[1] + (*p)[2] * e[2]) / R, -1, 1, cells)]++;
    azimuth[cell_of(std::atan2(((*p)[0] * e2[0] + (*p)[1] * e2[1] + (*p)[2] * e2[2]),
                               ((*p)[0] * e1[0] + (*p)[1] * e1[1] + (*p)[2] * e1[2])),
                    -pi, pi, cells)]++;
  }
  // The number returned is binomial(walkers, R / r): within 4 standard deviations.
  const double q = R / r;
  EXPECT_NEAR(returned, walkers * q, 4 * std::sqrt(walkers * q * (1 - q)));
  const auto kernel = [&](double t) {
    return (r * r - R * R) / std::pow(r * r + R * R - 2 * r * R * t, 1.5);
  };
  EXPECT_GT(chi_square_p(height, cell_probabilities(kernel, -1, 1, cells)), 1e-3);
  EXPECT_GT(chi_square_uniform_p(azimuth), 1e-3);
}

INSTANTIATE_TEST_SUITE_P(Starts, ReturnToSphereTest,
                         ::testing::Values(start_case{10.5, 10, 0.3}, start_case{20, 10, 2.0},
                                           start_case{1.2, 1, -2.5}));

TEST(ReturnToSphereTest, AFarWalkerAlmostAlwaysEscapes) {
  auto rng = RandomSource::seeded(5);
  int returned = 0;
  for (int k = 0; k < 10000; ++k) returned += return_to_sphere({0, 1e6, 0}, 10, rng).has_value();
  EXPECT_LE(returned, 3);  // expected 0.1
}

}  // namespace
}  // namespace dla::random
