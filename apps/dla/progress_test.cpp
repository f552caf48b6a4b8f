// The progress line's text and its estimate of the time left.
#include "dla/progress.hpp"

#include <gtest/gtest.h>

#include <cmath>

namespace dla::app {
namespace {

TEST(ProgressTest, TheLineShowsCountBarRateAndTimes) {
  EXPECT_EQ(progress_line(2500, 5000, 81.24e6, 3.5, 65),
            "2500/5000 [############............]  50.0%  81.2 M updates/s  0:03 elapsed  1:05 "
            "left");
  EXPECT_EQ(progress_line(0, 10, 0, 0, -1),
            "0/10 [........................]   0.0%  0.0 M updates/s  0:00 elapsed  --:-- left");
  EXPECT_EQ(clock_text(3600 * 12 + 7), "12:00:07");
}

// A run whose cost grows as n^e: the estimate measures e on the run itself.
TEST(ProgressTest, TheTimeLeftFollowsThePowerLawOfTheRun) {
  for (double e : {1.0, 1.5, 2.5}) {
    progress_estimate estimate;
    for (std::uint64_t n = 1; n <= 1000; ++n) {
      estimate.record(n, 1e-3 * std::pow(static_cast<double>(n), e));
    }
    const double truth = 1e-3 * (std::pow(4000.0, e) - std::pow(1000.0, e));
    EXPECT_NEAR(estimate.seconds_left(4000), truth, 0.05 * truth) << e;
    EXPECT_EQ(estimate.seconds_left(1000), 0);
  }
  EXPECT_LT(progress_estimate{}.seconds_left(10), 0);
}

}  // namespace
}  // namespace dla::app
