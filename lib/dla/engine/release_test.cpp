// Tests of the release rules: the all-round rule's draws and placement to the
// draw, and its distribution over many draws (each octant an eighth, the z
// component uniform on [-1, 1]), checked with fixed seeds.
#include "dla/engine/release.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <deque>
#include <vector>

#include "dla/lattice/nd_point.hpp"
#include "dla/random/random_source.hpp"

namespace dla::engine {
namespace {

using lattice::nd_point;
using P3 = nd_point<3>;
using random::RandomSource;

// Plays back scripted uniform_float draws and records each one's range.
struct ScriptedFloats {
  std::deque<float> draws;
  std::vector<std::array<float, 2>> ranges{};
  float uniform_float(float low, float high) {
    ranges.push_back({low, high});
    if (draws.empty()) {
      ADD_FAILURE() << "unscripted draw";
      return low;
    }
    const float v = draws.front();
    draws.pop_front();
    return v;
  }
};

TEST(SphereReleaseTest, RedrawsAllThreeOutsideTheBallAndAtTheCentre) {
  // (0.9, 0.9, 0.9) lies outside the ball, (0, 0, 0) has no direction; the
  // third triple is taken.
  ScriptedFloats rng{{0.9f, 0.9f, 0.9f, 0.0f, 0.0f, 0.0f, 0.5f, -0.5f, 0.5f}};
  const P3 p = sphere_release{}.point<P3>(10.0f, rng);
  EXPECT_EQ(p, (P3{{5, -5, 5}}));  // 5 / 0.8660254 = 5.77, truncated toward zero
  EXPECT_TRUE(rng.draws.empty());
  ASSERT_EQ(rng.ranges.size(), 9u);
  for (const auto& range : rng.ranges) EXPECT_EQ(range, (std::array<float, 2>{-1.0f, 1.0f}));
}

TEST(SphereReleaseTest, ThePointOnTheSurfaceOfTheBallIsTaken) {
  ScriptedFloats rng{{-1.0f, 0.0f, 0.0f}};
  EXPECT_EQ(sphere_release{}.point<P3>(12.5f, rng), (P3{{-12, 0, 0}}));
}

// In the positive octant the all-round rule places a point exactly as the
// octant rule does from the same three draws: (u_k * radius) / L in single
// precision, squares summed in coordinate order.
TEST(SphereReleaseTest, PlacesItsPointAsTheOctantRuleDoes) {
  RandomSource source = RandomSource::seeded(3);
  int compared = 0;
  for (int n = 0; n < 20000; ++n) {
    std::array<float, 3> u;
    for (float& v : u) v = source.uniform_float(0.0f, 1.0f);
    const float s = u[0] * u[0] + u[1] * u[1] + u[2] * u[2];
    if (!(s <= 1.0f && s != 0.0f)) continue;
    const float radius = 10.0f + static_cast<float>(n % 700) * 0.37f;
    ScriptedFloats octant{{u[0], u[1], u[2]}};
    ScriptedFloats sphere{{u[0], u[1], u[2]}};
    ASSERT_EQ(sphere_release{}.point<P3>(radius, sphere), P3::release_point(radius, octant))
        << "draw " << n;
    ++compared;
  }
  EXPECT_GT(compared, 9000);
}

TEST(SphereReleaseTest, TheLatticePointLiesOnTheSphere) {
  RandomSource source = RandomSource::seeded(5);
  for (float radius : {10.0f, 37.5f, 400.0f}) {
    for (int n = 0; n < 2000; ++n) {
      const P3 p = sphere_release{}.point<P3>(radius, source);
      // Truncation moves each coordinate toward zero by less than one cell.
      const float d = p.distance();
      ASSERT_LE(d, radius);
      ASSERT_GT(d, radius - std::sqrt(3.0f));
    }
  }
}

// Chi-square of counts against equal expected counts.
double chi_square(const std::vector<std::uint64_t>& counts) {
  std::uint64_t total = 0;
  for (auto c : counts) total += c;
  const double expected = static_cast<double>(total) / static_cast<double>(counts.size());
  double sum = 0;
  for (auto c : counts) sum += (static_cast<double>(c) - expected) * (c - expected) / expected;
  return sum;
}

// Kolmogorov-Smirnov distance of `values` from the uniform law on [-1, 1].
double ks_uniform(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const double n = static_cast<double>(values.size());
  double d = 0;
  for (std::size_t i = 0; i < values.size(); ++i) {
    const double cdf = (values[i] + 1.0) / 2.0;
    d = std::max({d, cdf - static_cast<double>(i) / n, static_cast<double>(i + 1) / n - cdf});
  }
  return d;
}

// 200,000 directions per seed. The bounds are the 0.1 % points of the laws a
// correct rule follows (chi-square with 7 degrees of freedom: 24.3; the
// Kolmogorov distance times sqrt(n): 1.95). The octant rule fails both by
// orders of magnitude, and so would a rule that favoured the cube's corners
// (directions taken from the cube rather than the ball) on the z law.
TEST(SphereReleaseTest, DirectionsAreUniformOnTheSphere) {
  constexpr int kDraws = 200000;
  for (std::uint64_t seed : {1u, 2u, 3u}) {
    SCOPED_TRACE(seed);
    RandomSource source = RandomSource::seeded(seed);
    std::vector<std::uint64_t> octants(8, 0);
    std::vector<double> z;
    z.reserve(kDraws);
    for (int n = 0; n < kDraws; ++n) {
      const auto d = sphere_release::draw_direction<3>(source);
      const float length = std::sqrt(d.squared_length);
      octants[(d.u[0] < 0 ? 1 : 0) + (d.u[1] < 0 ? 2 : 0) + (d.u[2] < 0 ? 4 : 0)]++;
      z.push_back(static_cast<double>(d.u[2]) / length);
    }
    EXPECT_LT(chi_square(octants), 24.3);
    EXPECT_LT(ks_uniform(z) * std::sqrt(double{kDraws}), 1.95);
  }
}

// The same on the lattice points a release gives at a large radius: the
// sign pattern of the coordinates (no point has a zero coordinate often
// enough to matter at this radius) and z / radius.
TEST(SphereReleaseTest, LatticePointsCoverEveryOctantAlike) {
  constexpr int kDraws = 100000;
  constexpr float kRadius = 5000.0f;
  RandomSource source = RandomSource::seeded(11);
  std::vector<std::uint64_t> octants(8, 0);
  std::vector<double> z;
  for (int n = 0; n < kDraws; ++n) {
    const P3 p = sphere_release{}.point<P3>(kRadius, source);
    octants[(p.r[0] < 0 ? 1 : 0) + (p.r[1] < 0 ? 2 : 0) + (p.r[2] < 0 ? 4 : 0)]++;
    z.push_back(static_cast<double>(p.r[2]) / kRadius);
  }
  EXPECT_LT(chi_square(octants), 24.3);
  EXPECT_LT(ks_uniform(z) * std::sqrt(double{kDraws}), 1.95);
}

}  // namespace
}  // namespace dla::engine
