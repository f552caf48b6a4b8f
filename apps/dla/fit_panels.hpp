// The figure panels of a dimension report: one per estimate, with axis
// labels in the units of its method.
#pragma once

#include <vector>

#include "dla/plot/plot.hpp"
#include "dla/report/dimension_report.hpp"

namespace dla::app {

// One panel per estimate, in the report's order.
std::vector<plot::fit_panel> fit_panels(const report::dimension_report& report);

}  // namespace dla::app
