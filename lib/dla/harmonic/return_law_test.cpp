// The return laws against their densities, integrated numerically (not the
// inverted distribution functions the samplers use): the largest gap between
// the sampled and the integrated distribution function stays within the
// Kolmogorov–Smirnov bound at the 0.1 % level.
#include "dla/harmonic/return_law.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <numbers>
#include <vector>

#include "dla/random/random_source.hpp"

namespace dla::harmonic {
namespace {

// The square root of 20000 is about 141.4, so the bound below allows a gap of about 1.95 / 141.4 =
// 0.0138 between the two distribution functions.
constexpr int kSamples = 20000;
// sqrt(-ln(0.0005) / 2): the two-sided 0.1 % Kolmogorov bound times sqrt(n).
constexpr double kKolmogorov = 1.95;

// ∫ density from lo to x by Simpson's rule on many panels.
double integrate(const std::function<double(double)>& density, double lo, double x) {
  // Simpson's rule needs an even number of panels: the inner weights then run 4, 2, …, 4, ending
  // with 4 at the odd index 3999.
  constexpr int panels = 4000;
  const double h = (x - lo) / panels;
  double sum = density(lo) + density(x);
  for (int i = 1; i < panels; ++i) sum += (i % 2 == 1 ? 4 : 2) * density(lo + i * h);
  return sum * h / 3;
}

// Takes the samples by value because it sorts them. In sorted order, the share of samples below
// the one at index i is i / n, and it steps up to (i + 1) / n there.
double largest_gap(std::vector<double> samples, const std::function<double(double)>& cdf) {
  std::sort(samples.begin(), samples.end());
  double gap = 0;
  const double n = static_cast<double>(samples.size());
  // Each call of the distribution function is a full numerical integration, so only every 97th
  // sample is checked, 207 of 20000. The result can fall short of the gap over all samples but
  // never exceed it.
  for (std::size_t i = 0; i < samples.size(); i += 97) {
    const double f = cdf(samples[i]);
    // The empirical function jumps at a sample, so the gap is taken on both sides of the jump.
    gap = std::max({gap, std::fabs(f - static_cast<double>(i) / n),
                    std::fabs(f - static_cast<double>(i + 1) / n)});
  }
  return gap;
}

// The walker's distance r and the release radius R. The kernels need r > R: at r = R the 2D
// density's numerator vanishes and the 3D sampler divides by zero.
struct distances {
  double r, R;
};

class ReturnLaw : public ::testing::TestWithParam<distances> {};

TEST_P(ReturnLaw, AngleFollowsThePoissonKernelOfTheCircle) {
  const auto [r, R] = GetParam();
  const auto density = [r = r, R = R](double theta) {
    return (r * r - R * R) / (2 * std::numbers::pi * (r * r + R * R - 2 * r * R * std::cos(theta)));
  };
  // Checks the density and the quadrature together before the samples are judged by them. The
  // hardest case is r = 1.05, where the peak at angle 0 is (r + R) / (2π (r − R)), about 6.5.
  EXPECT_NEAR(integrate(density, -std::numbers::pi, std::numbers::pi), 1.0, 1e-9);
  // A fixed seed keeps the outcome repeatable; with fresh seeds even a correct sampler would now
  // and then exceed a 0.1 % bound.
  auto rng = random::RandomSource::seeded(11);
  std::vector<double> samples;
  for (int i = 0; i < kSamples; ++i) {
    const double theta = return_angle_2d(R / r, open_unit(rng.next64()));
    ASSERT_GT(theta, -std::numbers::pi);
    ASSERT_LT(theta, std::numbers::pi);
    samples.push_back(theta);
  }
  const double gap =
      largest_gap(samples, [&](double x) { return integrate(density, -std::numbers::pi, x); });
  EXPECT_LT(gap * std::sqrt(double(kSamples)), kKolmogorov);
}

TEST_P(ReturnLaw, CosineFollowsThePoissonKernelOfTheSphere) {
  const auto [r, R] = GetParam();
  const auto raw = [r = r, R = R](double t) {
    return std::pow(r * r + R * R - 2 * r * R * t, -1.5);
  };
  // The kernel is written only up to a constant factor, so its integral over [−1, 1] supplies the
  // norm.
  const double norm = integrate(raw, -1, 1);
  const auto density = [&](double t) { return raw(t) / norm; };
  auto rng = random::RandomSource::seeded(12);
  std::vector<double> samples;
  for (int i = 0; i < kSamples; ++i) {
    const double t = return_cosine_3d(r, R, open_unit(rng.next64()));
    // Unlike the angle, the cosine may equal its bounds, since the sampler clamps rounding excess
    // to −1 and 1.
    ASSERT_GE(t, -1.0);
    ASSERT_LE(t, 1.0);
    samples.push_back(t);
  }
  const double gap = largest_gap(samples, [&](double x) { return integrate(density, -1, x); });
  EXPECT_LT(gap * std::sqrt(double(kSamples)), kKolmogorov);
}

// Near the circle the kernel is sharp, far from it nearly uniform.
INSTANTIATE_TEST_SUITE_P(Distances, ReturnLaw,
                         ::testing::Values(distances{1.05, 1.0}, distances{1.7, 1.0},
                                           distances{20.0, 1.0}));

TEST(RotateAbout, GivesAUnitVectorAtTheAskedAngleFromAnyAxis) {
  const double s = 1 / std::sqrt(3.0);
  // These axes reach all three branches that pick the first perpendicular: (1, 0, 0) takes the
  // second, (0.6, 0.8, 0) the third and the others the first. The equal components of (s, s, −s)
  // try the ties.
  const std::vector<std::array<double, 3>> axes = {
      {1, 0, 0}, {0, -1, 0}, {0, 0, 1}, {s, s, -s}, {0.6, 0.8, 0}};
  for (const auto& axis : axes) {
    // At t = −1 and 1 the sine is zero, so the result must be the axis or its opposite whatever
    // the azimuth.
    for (double t : {-1.0, -0.3, 0.0, 0.8, 1.0}) {
      for (double v : {0.0, 0.25, 0.9}) {
        const auto d = rotate_about(axis, t, v);
        EXPECT_NEAR(d[0] * d[0] + d[1] * d[1] + d[2] * d[2], 1.0, 1e-12);
        EXPECT_NEAR(d[0] * axis[0] + d[1] * axis[1] + d[2] * axis[2], t, 1e-12);
      }
    }
  }
}

// The extremes are 2^-53 for output 0 and 1 − 2^-53 for all bits set, the largest double below 1.
TEST(OpenUnit, NeverReachesEitherEnd) {
  EXPECT_GT(open_unit(0), 0.0);
  EXPECT_LT(open_unit(~std::uint64_t{0}), 1.0);
}

}  // namespace
}  // namespace dla::harmonic
