// The figure of a sweep's summary: the mean dimension against the sticking
// probability, one line per particle count and method, with the 95 %
// intervals as error bars, drawn from the rows summary.csv holds so that the
// picture and the table never disagree.
#pragma once

#include <filesystem>
#include <vector>

#include "dla/error/expected.hpp"
#include "dla/plot/plot.hpp"
#include "dla/sweep/summary.hpp"

namespace dla::app {

// The figure of the rows: the series of sweep::summary_series, a point
// without an interval (a single run) drawn without an error bar, and a
// logarithmic stick axis when the probabilities span a factor of 10 or more.
// No series when no row has a run.
plot::summary_figure summary_figure_of(const std::vector<sweep::summary_row>& rows);

// DIR/summary.png.
std::filesystem::path summary_plot_path(const std::filesystem::path& dir);

// Writes DIR/summary.png whole; when no row has a run there is nothing to
// draw, and a picture of an earlier summary is removed instead, so the picture
// beside summary.csv is always of that table. Returns whether one was written.
dla::expected<bool> write_summary_plot(const std::filesystem::path& dir,
                                       const std::vector<sweep::summary_row>& rows);

}  // namespace dla::app
