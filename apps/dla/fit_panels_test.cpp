// The fit figure's panels: every lower panel shows the local dimension
// whatever the method's own slope is, the level is the estimate's D, and a
// flagged estimate carries its warning codes.
#include "dla/fit_panels.hpp"

#include <gtest/gtest.h>

#include <cmath>

namespace dla::app {
namespace {

TEST(FitPanels, LocalSlopesBecomeLocalDimensions) {
  struct test_case {
    analysis::method which;
    double slope, dimension;
  };
  const test_case cases[] = {
      {analysis::method::gyration, 0.5, 2},        {analysis::method::gyration, 0.4, 2.5},
      {analysis::method::box_counting, -1.7, 1.7}, {analysis::method::mass_radius, 1.7, 1.7},
      {analysis::method::correlation, 2.5, 2.5},   {analysis::method::sandbox, 1.6, 1.6},
  };
  for (const test_case& c : cases) {
    EXPECT_DOUBLE_EQ(local_dimension(c.which, c.slope), c.dimension)
        << analysis::method_name(c.which);
  }
  // R_g that does not grow gives no dimension.
  EXPECT_TRUE(std::isnan(local_dimension(analysis::method::gyration, 0)));
  EXPECT_TRUE(std::isnan(local_dimension(analysis::method::gyration, -0.1)));
}

analysis::estimate estimate_of(analysis::method which, double slope, double dimension) {
  analysis::estimate e;
  e.which = which;
  e.scale = {1, 10, 100};
  e.measure = {1, 2, 4};
  e.local_slope = {NAN, slope, slope};
  e.fit_first = 0;
  e.fit_last = 2;
  e.slope = slope;
  e.dimension = dimension;
  return e;
}

TEST(FitPanels, EveryPanelComparesDAndShowsItsWarnings) {
  report::dimension_report report;
  report.estimates.push_back(estimate_of(analysis::method::gyration, 0.4, 2.5));
  report.estimates.push_back(estimate_of(analysis::method::box_counting, -2.2, 2.2));
  report.estimates.back().warnings = {{"no-flat-window", "..."}, {"low-r2", "..."}};
  const std::vector<plot::fit_panel> panels = fit_panels(report);
  ASSERT_EQ(panels.size(), 2u);
  EXPECT_EQ(panels[0].y_label, "R_{g} (lattice spacings)");
  for (const plot::fit_panel& p : panels) EXPECT_EQ(p.local_label, "local D");
  EXPECT_DOUBLE_EQ(panels[0].local_level, 2.5);
  EXPECT_DOUBLE_EQ(panels[0].local_slope[1], 2.5);
  EXPECT_DOUBLE_EQ(panels[1].local_level, 2.2);
  EXPECT_DOUBLE_EQ(panels[1].local_slope[2], 2.2);
  EXPECT_EQ(panels[0].warning, "");
  EXPECT_EQ(panels[1].warning, "warning: no-flat-window, low-r2");
}

}  // namespace
}  // namespace dla::app
