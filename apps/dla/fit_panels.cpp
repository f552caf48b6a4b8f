// Panels of the dimension figure: what each method plots, in which units,
// and the legend with the fitted slope and the dimension it gives.
#include "dla/fit_panels.hpp"

#include <cmath>
#include <cstdio>
#include <limits>
#include <string>

namespace dla::app {

namespace {

struct labels {
  const char* title;
  const char* x;
  const char* y;
};

labels labels_of(analysis::method m) {
  switch (m) {
    case analysis::method::gyration:
      return {"radius of gyration", "number of particles n", "R_{g} (lattice spacings)"};
    case analysis::method::mass_radius:
      return {"mass-radius", "distance from the seed r (lattice spacings)", "particles within r"};
    case analysis::method::box_counting:
      return {"box counting", "box side s (lattice spacings)", "occupied boxes N"};
    case analysis::method::correlation:
      return {"correlation", "pair distance r (lattice spacings)", "pairs closer than r, C(r)"};
    case analysis::method::sandbox:
      return {"sandbox", "distance from a centre r (lattice spacings)",
              "mean particles within r, M(r)"};
    case analysis::method::generalised:
      return {"generalised dimension", "distance from a centre r (lattice spacings)",
              "mean mass of order q, M_{q}(r)"};
    case analysis::method::lacunarity:
      break;
  }
  return {"", "", ""};
}

}  // namespace

double local_dimension(analysis::method m, double local_slope) {
  switch (m) {
    case analysis::method::gyration:
      return local_slope > 0 ? 1 / local_slope : std::numeric_limits<double>::quiet_NaN();
    case analysis::method::box_counting:
      return -local_slope;
    case analysis::method::mass_radius:
    case analysis::method::correlation:
    case analysis::method::sandbox:
    case analysis::method::generalised:
    case analysis::method::lacunarity:
      break;
  }
  return local_slope;
}

std::vector<plot::fit_panel> fit_panels(const report::dimension_report& report) {
  std::vector<plot::fit_panel> panels;
  for (const analysis::estimate& e : report.estimates) {
    const labels l = labels_of(e.which);
    // The title carries the dimension, the legend the fitted slope it comes
    // from (1/D for gyration, D for mass-radius, -D for box counting).
    char title[160], legend[80];
    if (e.which == analysis::method::generalised) {
      std::snprintf(title, sizeof title, "%s, q = %g: D_{q} = %.3f ± %.3f", l.title, e.q,
                    e.dimension, e.stderr_dimension);
    } else {
      std::snprintf(title, sizeof title, "%s: D = %.3f ± %.3f", l.title, e.dimension,
                    e.stderr_dimension);
    }
    std::snprintf(legend, sizeof legend, "slope %.4f ± %.4f", e.slope, e.stderr_slope);
    // Logarithmic axes show positive values only: R_g of one particle is 0.
    std::vector<double> x, y, slope;
    for (std::size_t i = 0; i < e.scale.size(); ++i) {
      if (!(e.scale[i] > 0 && e.measure[i] > 0 && std::isfinite(e.scale[i]) &&
            std::isfinite(e.measure[i]))) {
        continue;
      }
      x.push_back(e.scale[i]);
      y.push_back(e.measure[i]);
      if (i < e.local_slope.size()) slope.push_back(e.local_slope[i]);
    }
    if (slope.size() != x.size()) slope.clear();
    // The lower panels all show the local dimension, so that they compare:
    // the fitted slope is 1/D for gyration, -D for box counting, D otherwise.
    for (double& s : slope) s = local_dimension(e.which, s);
    std::string warning;
    for (const analysis::warning& w : e.warnings) {
      warning += warning.empty() ? "warning: " : ", ";
      warning += w.code;
    }
    panels.push_back(plot::fit_panel{
        .title = title,
        .x_label = l.x,
        .y_label = l.y,
        .x = std::move(x),
        .y = std::move(y),
        .local_slope = std::move(slope),
        .fit_low = e.scale.at(e.fit_first),
        .fit_high = e.scale.at(e.fit_last),
        .slope = e.slope,
        .intercept = e.intercept,
        .legend = legend,
        .local_label = "local D",
        .local_level = e.dimension,
        .warning = std::move(warning),
    });
  }
  return panels;
}

}  // namespace dla::app
