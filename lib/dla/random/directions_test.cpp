// Tests of the continuum draws: the unit double's bits, and directions that
// are unit vectors uniform on the circle and the sphere (fixed seeds).
#include "dla/random/directions.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "dla/random/random_source.hpp"
#include "dla/random/test_statistics.hpp"

namespace dla::random {
namespace {

using namespace testing;

TEST(UnitDoubleTest, IsTheTop53BitsOfOneOutput) {
  auto a = RandomSource::seeded(7);
  auto b = RandomSource::seeded(7);
  for (int k = 0; k < 1000; ++k) {
    const std::uint64_t bits = b.next64() >> 11;
    EXPECT_EQ(unit_double(a), static_cast<double>(bits) * 0x1p-53);
  }
  // The extremes of the output map to 0 and to the double just below 1.
  auto zero = RandomSource::from_state(0, 0, 0, 0);  // outputs 0 forever
  EXPECT_EQ(unit_double(zero), 0.0);
}

TEST(DirectionTest, CircleDirectionsAreUnitAndUniformInAngle) {
  auto rng = RandomSource::seeded(11);
  constexpr std::size_t cells = 72;
  std::vector<std::uint64_t> counts(cells);
  for (int k = 0; k < 200000; ++k) {
    const auto u = direction<2>(rng);
    ASSERT_NEAR(u[0] * u[0] + u[1] * u[1], 1.0, 1e-15);
    counts[cell_of(std::atan2(u[1], u[0]), -std::numbers::pi, std::numbers::pi, cells)]++;
  }
  EXPECT_GT(chi_square_uniform_p(counts), 1e-3);
}

TEST(DirectionTest, SphereDirectionsAreUnitWithUniformHeightAndAzimuth) {
  auto rng = RandomSource::seeded(12);
  constexpr std::size_t cells = 72;
  std::vector<std::uint64_t> azimuth(cells);
  std::vector<double> z;
  for (int k = 0; k < 200000; ++k) {
    const auto u = direction<3>(rng);
    ASSERT_NEAR(u[0] * u[0] + u[1] * u[1] + u[2] * u[2], 1.0, 1e-15);
    z.push_back(u[2]);
    azimuth[cell_of(std::atan2(u[1], u[0]), -std::numbers::pi, std::numbers::pi, cells)]++;
  }
  EXPECT_LT(ks_statistic(z, [](double t) { return (t + 1) / 2; }), ks_limit);
  EXPECT_GT(chi_square_uniform_p(azimuth), 1e-3);
}

}  // namespace
}  // namespace dla::random
