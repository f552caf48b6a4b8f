// The measured results of a finished run: the report, the pictures, the cloud.
#include "dla/grow_results.hpp"

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "dla/file/file.hpp"
#include "dla/image/ply.hpp"
#include "dla/image/png.hpp"
#include "dla/image/render.hpp"
#include "dla/plot/plot.hpp"

namespace dla::app {
namespace {

dla::unexpected<dla::error> failed(const std::filesystem::path& path, const dla::error& e) {
  return dla::unexpected(dla::error("cannot write " + path.string() + ": " + e.message, e.os_code));
}

// One panel of dimension.png: the measured series with its fit, in the
// method's own axes.
plot::fit_panel panel_of(const analysis::estimate& e) {
  plot::fit_panel p;
  switch (e.which) {
    case analysis::method::gyration:
      p.title = "radius of gyration";
      p.x_label = "particles n";
      p.y_label = "radius of gyration R_g";
      break;
    case analysis::method::mass_radius:
      p.title = "mass-radius";
      p.x_label = "radius r (lattice units)";
      p.y_label = "particles within r";
      break;
    case analysis::method::box_counting:
      p.title = "box counting";
      p.x_label = "box size (lattice units)";
      p.y_label = "occupied boxes N";
      break;
  }
  // A logarithmic axis shows positive values only (R_g of one particle is 0).
  for (std::size_t i = 0; i < e.scale.size() && i < e.measure.size(); ++i) {
    if (!(e.scale[i] > 0 && e.measure[i] > 0 && std::isfinite(e.scale[i]) &&
          std::isfinite(e.measure[i]))) {
      continue;
    }
    p.x.push_back(e.scale[i]);
    p.y.push_back(e.measure[i]);
    if (i < e.local_slope.size()) p.local_slope.push_back(e.local_slope[i]);
  }
  if (p.local_slope.size() != p.x.size()) p.local_slope.clear();
  p.fit_low = e.range.low;
  p.fit_high = e.range.high;
  p.slope = e.slope;
  p.intercept = e.intercept;
  char legend[64];
  std::snprintf(legend, sizeof legend, "D = %.3f ± %.3f", e.dimension, e.stderr_dimension);
  p.legend = legend;
  return p;
}

}  // namespace

dla::expected<report::dimension_report> write_measured_results(const std::filesystem::path& dir,
                                                               const grow::grow_run& run) {
  const analysis::aggregate aggregate{run.params().dim, run.points()};
  report::dimension_report measured = report::measure("positions.csv", aggregate, {});

  const auto json_path = dir / "dimension.json";
  if (auto w = dla::file::write_whole_file(json_path, report::render_json(measured)); !w) {
    return failed(json_path, w.error());
  }
  const auto picture_path = dir / "aggregate.png";
  auto picture = image::render(aggregate.points, aggregate.dim);
  if (!picture) return failed(picture_path, picture.error());
  if (auto w = image::write_png(picture_path, *picture); !w) return failed(picture_path, w.error());
  if (aggregate.dim == 3) {
    const auto cloud_path = dir / "aggregate.ply";
    if (auto w = image::write_ply(cloud_path, aggregate.points, 3); !w) {
      return failed(cloud_path, w.error());
    }
  }
  if (!measured.estimates.empty()) {
    std::vector<plot::fit_panel> panels;
    for (const analysis::estimate& e : measured.estimates) panels.push_back(panel_of(e));
    const auto figure_path = dir / "dimension.png";
    if (auto w = plot::write_fit_figure(figure_path, panels); !w) {
      return failed(figure_path, w.error());
    }
  }
  return measured;
}

}  // namespace dla::app
