// The figure panels of a dimension report: one per estimate, with axis
// labels in the units of its method.
#pragma once

#include <vector>

#include "dla/plot/plot.hpp"
#include "dla/report/dimension_report.hpp"

namespace dla::app {

// The local dimension a method's local slope gives: 1/s for gyration (NaN
// where s <= 0), -s for box counting, s for the others.
double local_dimension(analysis::method m, double local_slope);

// One panel per estimate, in the report's order: the lower panel shows the
// local dimension with the estimate's D as its level, and the estimate's
// warning codes, if any, as the panel's warning.
std::vector<plot::fit_panel> fit_panels(const report::dimension_report& report);

}  // namespace dla::app
