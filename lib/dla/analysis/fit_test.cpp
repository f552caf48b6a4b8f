// The shared fit: the regression and its uncertainty against a worked
// example, the grid, local slopes, and the automatic window on series whose
// straight part is known.
#include "dla/analysis/fit.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace {

using namespace dla::analysis;
using namespace dla::analysis::detail;

TEST(FitLine, MatchesAWorkedExample) {
  // log10 points (0,0) (1,1) (2,3) (3,3): slope 1.1, intercept 0.1, residual
  // sum of squares 0.7, so the slope's standard error is sqrt(0.35 / 5).
  const std::vector<double> scale{1, 10, 100, 1000}, measure{1, 10, 1000, 1000};
  const line_fit f = fit_line(scale, measure, 0, 3);
  EXPECT_NEAR(f.slope, 1.1, 1e-12);
  EXPECT_NEAR(f.intercept, 0.1, 1e-12);
  EXPECT_NEAR(f.stderr_slope, std::sqrt(0.07), 1e-12);
  EXPECT_NEAR(f.r2, 1 - 0.7 / 6.75, 1e-12);
  EXPECT_NEAR(f.t95, 4.302652729911275, 1e-9);  // Student t, 2 degrees of freedom
  EXPECT_EQ(f.points, 4u);
}

TEST(LogGrid, TenDistinctScalesPerDecadeWithBothEnds) {
  const std::vector<double> ints = log_grid(1, 5000, true);
  EXPECT_EQ(std::vector<double>(ints.begin(), ints.begin() + 8),
            (std::vector<double>{1, 2, 3, 4, 5, 6, 8, 10}));
  EXPECT_EQ(ints.back(), 5000);
  for (std::size_t i = 1; i < ints.size(); ++i) EXPECT_LT(ints[i - 1], ints[i]);
  // 10, 13, ..., 1000 ... : ten per decade once the integers allow it.
  EXPECT_EQ(std::count_if(ints.begin(), ints.end(), [](double v) { return v >= 100 && v < 1000; }),
            10);

  const std::vector<double> reals = log_grid(1, 131.2, false);
  EXPECT_EQ(reals.front(), 1);
  EXPECT_EQ(reals.back(), 131.2);
  EXPECT_NEAR(reals[10], 10, 1e-12);
}

// Measure ∝ scale^slope up to `knee`, constant beyond: a saturating series.
std::vector<double> bent(const std::vector<double>& scale, double slope, double knee) {
  std::vector<double> m;
  for (double s : scale) m.push_back(std::pow(std::min(s, knee), slope));
  return m;
}

TEST(LocalSlopes, UndefinedAtTheEndsAndWhereTheMeasureVanishes) {
  const std::vector<double> scale = log_grid(1, 1000, false);
  std::vector<double> measure = bent(scale, 1.5, 1e9);
  measure[15] = 0;
  const std::vector<double> local = local_slopes(scale, measure);
  const std::vector<double> decade = local_slopes(scale, measure, 5);
  for (std::size_t i = 0; i < decade.size(); ++i) {
    EXPECT_EQ(std::isnan(decade[i]), i < 5 || i + 5 >= decade.size() || (i >= 10 && i <= 20)) << i;
  }
  ASSERT_EQ(local.size(), scale.size());
  for (std::size_t i = 0; i < local.size(); ++i) {
    const bool undefined = i < 2 || i + 2 >= local.size() || (i >= 13 && i <= 17);
    if (undefined) {
      EXPECT_TRUE(std::isnan(local[i])) << i;
    } else {
      EXPECT_NEAR(local[i], 1.5, 1e-9) << i;
    }
  }
}

TEST(ChooseWindow, KeepsToTheStraightPartOfASaturatingSeries) {
  const std::vector<double> scale = log_grid(1, 10000, false);  // 41 scales
  const std::vector<double> measure = bent(scale, 1.7, 300);
  const std::vector<double> local = local_slopes(scale, measure);
  const window w = choose_window(scale, measure, local, 0, scale.size() - 1);
  EXPECT_EQ(w.first, 0u);
  // The last scales before the knee are straight; those whose local slope
  // already feels the flat part are left out.
  EXPECT_LE(scale[w.last], 300);
  EXPECT_GE(scale[w.last], 100);
  EXPECT_NEAR(fit_line(scale, measure, w.first, w.last).slope, 1.7, 0.05);
}

TEST(ChooseWindow, ToTheEndKeepsTheLateRegime) {
  // Slope 0.5 over three decades, then 0.4 over the last two: the widest
  // flat window is the early regime, the one ending with the series the late.
  const std::vector<double> scale = log_grid(1, 1e5, false);  // 51 scales
  std::vector<double> m;
  for (double s : scale)
    m.push_back(s <= 1000 ? std::sqrt(s) : std::sqrt(1000) * std::pow(s / 1000, 0.4));
  const std::vector<double> local = local_slopes(scale, m, kDecadeSlopeHalfWidth);
  const window widest = choose_window(scale, m, local, 0, 50, {kDecadeSlopeHalfWidth, false});
  EXPECT_EQ(widest.first, 0u);
  EXPECT_LE(scale[widest.last], 2000);
  const window late = choose_window(scale, m, local, 0, 50, {kDecadeSlopeHalfWidth, true});
  EXPECT_EQ(late.last, 50u);
  EXPECT_GE(scale[late.first], 300);
  EXPECT_NEAR(fit_line(scale, m, late.first, late.last).slope, 0.4, 0.01);
}

TEST(ChooseWindow, FallsBackToAllAdmissibleScalesWhenNoneAreFlat) {
  // Local slopes 1 + 0.6 pi cos(4 pi log s) swing through a full period in
  // every half decade, so no window of six points is flat.
  const std::vector<double> scale = log_grid(10, 1e6, false);
  std::vector<double> measure;
  for (double s : scale) {
    const double l = std::log10(s);
    measure.push_back(std::pow(10.0, l + 0.3 * std::sin(4 * M_PI * l)));
  }
  const window w = choose_window(scale, measure, local_slopes(scale, measure), 3, 40);
  EXPECT_EQ(w.first, 3u);
  EXPECT_EQ(w.last, 40u);
}

TEST(WindowSpread, NoneOnAPowerLawSomeOnABentSeries) {
  const std::vector<double> scale = log_grid(1, 10000, false);
  const std::vector<double> straight = bent(scale, 1.7, 1e9);
  EXPECT_NEAR(window_spread(scale, straight, local_slopes(scale, straight), 0, 40,
                            slope_to_dimension::same),
              0, 1e-9);
  // Slope 1.7 then 1.5 beyond 100: the flat windows of a decade or more read
  // between the two.
  std::vector<double> kinked;
  for (double s : scale) {
    kinked.push_back(s <= 100 ? std::pow(s, 1.7) : std::pow(100, 0.2) * std::pow(s, 1.5));
  }
  const double spread =
      window_spread(scale, kinked, local_slopes(scale, kinked), 0, 40, slope_to_dimension::same);
  EXPECT_GT(spread, 0.01);
  EXPECT_LT(spread, 0.2);

  // Admissible scales of less than a decade hold no window of a decade: the
  // spread is over the shorter flat windows, none on a power law, some
  // where the slope rises (1.7 to 2.1 across 2..16, 10 % per 0.3 decades,
  // so windows of six points are flat).
  const std::vector<double> short_scale = log_grid(1, 20, false);  // 1 .. 20, 14 scales
  const std::vector<double> short_straight = bent(short_scale, 1.7, 1e9);
  EXPECT_NEAR(window_spread(short_scale, short_straight, local_slopes(short_scale, short_straight),
                            3, 12, slope_to_dimension::same),
              0, 1e-9);
  const double curvature = 0.4 / (2 * std::log10(16.0));  // local slope 1.7 + 2 c log s
  std::vector<double> rising;
  for (double s : short_scale) {
    const double l = std::log10(s);
    rising.push_back(std::pow(10.0, 1.7 * l + curvature * l * l));
  }
  const double short_spread = window_spread(short_scale, rising, local_slopes(short_scale, rising),
                                            3, 12, slope_to_dimension::same);
  EXPECT_GT(short_spread, 0.02);
  EXPECT_LT(short_spread, 0.2);
}

TEST(FitWarnings, EachFlagWithItsCode) {
  const auto codes = [](double d, double r2, std::size_t points, scale_range r, int dim) {
    estimate e;
    e.dimension = d;
    e.r2 = r2;
    e.points = points;
    e.range = r;
    add_fit_warnings(e, dim);
    std::string out;
    for (const warning& w : e.warnings) out += (out.empty() ? "" : " ") + w.code;
    return out;
  };
  const struct {
    double d, r2;
    std::size_t points;
    scale_range r;
    int dim;
    const char* want;
  } cases[] = {
      {1.7, 0.999, 20, {10, 1000}, 2, ""},
      {2.9, 0.999, 20, {10, 1000}, 3, ""},
      {3.42, 0.999, 20, {10, 1000}, 3, "outside-dimension"},
      {2.01, 0.999, 20, {10, 1000}, 2, "outside-dimension"},
      {1.7, 0.5, 20, {10, 1000}, 2, "low-r2"},
      {1.7, 0.999, 4, {10, 1000}, 2, "short-fit"},
      {1.7, 0.999, 20, {10, 50}, 2, "short-fit"},
      {125.6, 0.3, 3, {2, 5}, 2, "outside-dimension low-r2 short-fit"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(codes(c.d, c.r2, c.points, c.r, c.dim), c.want) << c.d << " " << c.r2;
  }
}

TEST(FitSeries, ConvertsTheSlopeForEachMethod) {
  const std::vector<double> scale = log_grid(1, 1000, false);
  const std::vector<double> up = bent(scale, 0.5, 1e9), down = bent(scale, -1.25, 1e9);
  const scale_range all{1, 1000};

  auto g = fit_series(method::gyration, scale, up, all, {}, slope_to_dimension::inverse);
  ASSERT_TRUE(g) << g.error().message;
  EXPECT_NEAR(g->dimension, 2, 1e-9);
  auto b = fit_series(method::box_counting, scale, down, all, {}, slope_to_dimension::negated);
  ASSERT_TRUE(b) << b.error().message;
  EXPECT_NEAR(b->dimension, 1.25, 1e-9);
  EXPECT_EQ(b->which, method::box_counting);
  EXPECT_NEAR(b->r2, 1, 1e-12);
  EXPECT_EQ(b->points, scale.size());

  // A measure that falls where it should grow is no power law to report.
  auto wrong = fit_series(method::mass_radius, scale, down, all, {}, slope_to_dimension::same);
  ASSERT_FALSE(wrong);
  EXPECT_NE(wrong.error().message.find("no power law"), std::string::npos);
}

TEST(FitSeries, InverseIntervalIsTheSlopeIntervalInverted) {
  // Slope 0.5 with alternating scatter: D = 2, and the delta method gives
  // SE(D) = SE(slope) / slope^2.
  const std::vector<double> scale = log_grid(1, 1000, false);
  std::vector<double> m;
  for (std::size_t i = 0; i < scale.size(); ++i) {
    m.push_back(std::sqrt(scale[i]) * (i % 2 ? 1.05 : 0.95));
  }
  auto e = fit_series(method::gyration, scale, m, {1, 1000}, scale_range{1, 1000},
                      slope_to_dimension::inverse);
  ASSERT_TRUE(e) << e.error().message;
  EXPECT_NEAR(e->stderr_dimension, e->stderr_slope / (e->slope * e->slope), 1e-12);
  const line_fit f = fit_line(scale, m, 0, scale.size() - 1);
  EXPECT_NEAR(e->ci95_low, 1 / (f.slope + f.t95 * f.stderr_slope), 1e-12);
  EXPECT_NEAR(e->ci95_high, 1 / (f.slope - f.t95 * f.stderr_slope), 1e-12);
  EXPECT_LT(e->ci95_low, e->dimension);
  EXPECT_GT(e->ci95_high, e->dimension);
}

TEST(FitSeries, ExplicitRangeIsCheckedAndObeyed) {
  const std::vector<double> scale = log_grid(1, 1000, false);
  const std::vector<double> m = bent(scale, 1.5, 1e9);
  auto e = fit_series(method::mass_radius, scale, m, {1, 1000}, scale_range{10, 100},
                      slope_to_dimension::same);
  ASSERT_TRUE(e) << e.error().message;
  EXPECT_NEAR(e->range.low, 10, 1e-9);
  EXPECT_NEAR(e->range.high, 100, 1e-9);
  EXPECT_EQ(e->points, 11u);
  EXPECT_EQ(e->fit_first, 10u);
  EXPECT_EQ(e->fit_last, 20u);

  struct bad_range {
    scale_range r;
    const char* says;
  };
  for (const bad_range& c : {bad_range{{100, 10}, "increasing"}, bad_range{{-1, 10}, "positive"},
                             bad_range{{1, NAN}, "positive"}, bad_range{{10, 12}, "too few"},
                             bad_range{{2000, 5000}, "too few"}}) {
    auto bad = fit_series(method::mass_radius, scale, m, {1, 1000}, c.r, slope_to_dimension::same);
    ASSERT_FALSE(bad) << c.r.low << ":" << c.r.high;
    EXPECT_NE(bad.error().message.find(c.says), std::string::npos) << bad.error().message;
    EXPECT_EQ(bad.error().message.rfind("mass-radius: ", 0), 0u) << bad.error().message;
  }
}

}  // namespace
