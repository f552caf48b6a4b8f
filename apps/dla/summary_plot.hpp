// The figure of a sweep's summary: the mean dimension against whichever
// parameter varies, with the 95 % intervals as error bars, drawn from the
// rows summary.csv holds so that the picture and the table never disagree.
#pragma once

#include <filesystem>
#include <vector>

#include "dla/error/expected.hpp"
#include "dla/plot/plot.hpp"
#include "dla/sweep/summary.hpp"

namespace dla::app {

// The figure of the rows (those with a run):
// - x axis: the number of particles N (logarithmic) when several sizes and
//   one sticking probability were swept; otherwise the sticking probability
//   (logarithmic when it spans a factor of 10 or more);
// - one series per method, and per size when the x axis is the sticking
//   probability; when sizes and sticking probabilities both vary and there
//   are several methods, one panel per method, a series per size in each: a marker per method (○
//   gyration, □ mass-radius, △ box counting, ◇ correlation, ▽ sandbox), a colour per size (or per
//   sticking probability when the x axis is N) from one palette, viridis from its dark end to 80 %
//   of the way, the lone colour at 35 %;
// - the title names the lattice, the release, what is held fixed and the
//   number of seeds per point ("16 seeds", or "8–16 seeds" when points had
//   different numbers of runs);
// a point without an interval (a single run) has a bar of no length. No
// series when no row has a run.
plot::summary_figure summary_figure_of(const std::vector<sweep::summary_row>& rows);

// DIR/summary.png.
std::filesystem::path summary_plot_path(const std::filesystem::path& dir);

// Writes DIR/summary.png whole; when no row has a run there is nothing to
// draw, and a picture of an earlier summary is removed instead, so the picture
// beside summary.csv is always of that table. Returns whether one was written.
dla::expected<bool> write_summary_plot(const std::filesystem::path& dir,
                                       const std::vector<sweep::summary_row>& rows);

}  // namespace dla::app
