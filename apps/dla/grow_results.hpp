// The measured results of a finished `dla grow` run, written into its folder
// beside positions.csv: dimension.json (the dimension report of
// `dla dimension --json`, input "positions.csv"), aggregate.png (the picture
// of `dla image` with its defaults: 1024 pixels, black, seen along z),
// dimension.png (the panels of `dla plot`: each fit and its local slope)
// and, on the cubic lattice, aggregate.ply (the point cloud). Each is written
// whole or not at all.
#pragma once

#include <filesystem>

#include "dla/error/expected.hpp"
#include "dla/grow/grow_run.hpp"
#include "dla/report/dimension_report.hpp"

namespace dla::app {

// Measures the run's aggregate, writes the files above and returns the
// report. dimension.png is left out when no method could be applied; with
// `pictures` false only dimension.json is written (a sweep's data-only runs).
dla::expected<report::dimension_report> write_measured_results(const std::filesystem::path& dir,
                                                               const grow::grow_run& run,
                                                               bool pictures = true);

}  // namespace dla::app
