// The measured results of a finished run: the report, the pictures, the cloud.
#include "dla/grow_results.hpp"

#include <vector>

#include "dla/file/file.hpp"
#include "dla/fit_panels.hpp"
#include "dla/image/ply.hpp"
#include "dla/image/png.hpp"
#include "dla/image/render.hpp"
#include "dla/plot/plot.hpp"
#include "dla/run/result_files.hpp"

namespace dla::app {
namespace {

// Measures a finished lattice run and writes the report and its pictures into the run's folder.
// write_measured_results builds one aggregate from the run, and the measurement, the picture and
// the point cloud all draw on it. The first failed write ends the work, with the path put into the
// message by failed; files written before it stay.
dla::unexpected<dla::error> failed(const std::filesystem::path& path, const dla::error& e) {
  return dla::unexpected(dla::error("cannot write " + path.string() + ": " + e.message, e.os_code));
}

}  // namespace

dla::expected<report::dimension_report> write_measured_results(const std::filesystem::path& dir,
                                                               const grow::grow_run& run,
                                                               bool pictures) {
  using dla::run::result_file;
  // File names come from the run's own table of result files, so that they match what other code
  // looks up there.
  const auto path_of = [&](result_file f) { return dir / dla::run::file_name(f); };
  const analysis::aggregate aggregate{run.params().kind, run.points()};
  report::dimension_report measured =
      report::measure(std::string(dla::run::file_name(result_file::positions)), aggregate, {});

  const auto json_path = path_of(result_file::dimension);
  if (auto w = dla::file::write_whole_file(json_path, report::render_json(measured)); !w) {
    return failed(json_path, w.error());
  }
  // A data-only run stops here, with dimension.json already written.
  if (!pictures) return measured;
  const auto picture_path = path_of(result_file::picture);
  auto picture = image::render(aggregate.points, aggregate.kind);
  if (!picture) return failed(picture_path, picture.error());
  if (auto w = image::write_png(picture_path, *picture); !w) return failed(picture_path, w.error());
  // Only a kind in space gets a point cloud.
  if (space::row(aggregate.kind).solid) {
    const auto cloud_path = path_of(result_file::point_cloud);
    if (auto w = image::write_ply(cloud_path, aggregate.points, aggregate.kind); !w) {
      return failed(cloud_path, w.error());
    }
  }
  // With no estimate there are no panels, and so no figure file.
  if (!measured.estimates.empty()) {
    const std::vector<plot::fit_panel> panels = fit_panels(measured);
    const auto figure_path = path_of(result_file::fit_figure);
    if (auto w = plot::write_fit_figure(figure_path, panels); !w) {
      return failed(figure_path, w.error());
    }
  }
  return measured;
}

}  // namespace dla::app
