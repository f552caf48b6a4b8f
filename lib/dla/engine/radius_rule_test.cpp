// Tests of the radius rule and of the integer kill threshold against the
// float kill test.
#include "dla/engine/radius_rule.hpp"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <vector>

namespace dla::engine {
namespace {

TEST(RadiiTest, StartsWithItsOwnConstants) {
  const Radii radii;
  EXPECT_EQ(radii.add_ratio, 1.2000000476837158f);
  EXPECT_EQ(radii.kill_ratio, 1.7000000476837158f);
  EXPECT_EQ(radii.add_radius, 10.0f);
  EXPECT_EQ(radii.kill_radius, 20.0f);  // not 1.7 × 10
  EXPECT_EQ(radii.cluster_radius, 0.0f);
}

TEST(RadiiTest, GrowsByTheLargerOfRatioAndGap) {
  struct Case {
    const char* name;
    float start_cluster;
    float start_add;
    float start_kill;
    float d;
    bool changed;
    float cluster;
    float add;
    float kill;
  };
  const std::vector<Case> cases = {
      {"origin changes nothing", 0, 10, 20, 0.0f, false, 0, 10, 20},
      {"close joins keep the radii", 0, 10, 20, 5.0f, false, 5, 10, 20},
      {"distance 6", 0, 10, 20, 6.0f, true, 6, 11, 18.7f},
      {"distance 30", 0, 10, 20, 30.0f, true, 30, 36, 61.2f},
      // 12 × 1.7 is a tie in single precision, rounded up to even.
      {"12 × 1.7 rounds to 20.4000015", 0, 10, 20, 7.0f, true, 7, 12,
       std::bit_cast<float>(0x41A33334u)},
      // 25 × 1.2 = 30.000002 beats 25 + 5.
      {"25 × 1.2 beats 25 + 5", 0, 10, 20, 25.0f, true, 25, 30.000002f, 30.000002f * 1.7f},
      {"a smaller candidate keeps add and kill", 30, 50, 85, 31.0f, false, 31, 50, 85},
      {"not beyond the cluster radius", 30, 50, 85, 30.0f, false, 30, 50, 85},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Radii radii;
    radii.cluster_radius = c.start_cluster;
    radii.add_radius = c.start_add;
    radii.kill_radius = c.start_kill;
    EXPECT_EQ(radii.grow(c.d), c.changed);
    EXPECT_EQ(radii.cluster_radius, c.cluster);
    EXPECT_EQ(radii.add_radius, c.add);
    EXPECT_EQ(radii.kill_radius, c.kill);
  }
  EXPECT_NE(std::bit_cast<float>(0x41A33334u), 20.4f);
  EXPECT_GT(25.0f * 1.2f, 30.0f);
}

// The float form of the kill test the threshold stands for.
bool beyond(std::int32_t sum, float kill_radius) {
  return std::sqrt(static_cast<float>(sum)) > kill_radius;
}

TEST(KillThresholdTest, IntegerTestAgreesWithTheFloatTest) {
  const std::vector<float> radii = {20.0f,
                                    18.7f,
                                    61.2f,
                                    std::bit_cast<float>(0x41A33334u),
                                    30.000002f * 1.7f,
                                    798.99994f,
                                    799.0f,
                                    0.0f,
                                    1.0f,
                                    4096.5f,
                                    46340.0f,
                                    46340.95f};
  for (float k : radii) {
    SCOPED_TRACE(k);
    const std::int64_t t = kill_threshold(k);
    ASSERT_GE(t, 0);
    ASSERT_LE(t, std::int64_t{1} << 31);
    // Around the threshold, every sum.
    for (std::int64_t s = std::max<std::int64_t>(0, t - 5000);
         s < std::min<std::int64_t>(std::int64_t{1} << 31, t + 5000); ++s) {
      ASSERT_EQ(s >= t, beyond(static_cast<std::int32_t>(s), k)) << s;
    }
    // Negative (wrapped) sums are never beyond: their square root is NaN.
    EXPECT_FALSE(beyond(-5, k));
  }
}

TEST(KillThresholdTest, KnownThresholds) {
  // sqrt(401) > 20 is the first sum beyond 20; exactly 20 (sum 400) stays.
  EXPECT_EQ(kill_threshold(20.0f), 401);
  EXPECT_EQ(kill_threshold(0.0f), 1);
  // No 32-bit sum has a square root beyond this radius.
  EXPECT_EQ(kill_threshold(1e10f), std::int64_t{1} << 31);
}

}  // namespace
}  // namespace dla::engine
