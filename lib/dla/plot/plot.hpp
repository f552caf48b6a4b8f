// Figures of dimension estimates drawn by PLplot: the log-log fit of each
// estimate above the local slope that shows its plateau, the dimension of
// ensembles against the sticking probability, and the multifractal spectrum
// of an aggregate's growth probabilities.
//
// Output by the file's extension: ".png" through PLplot's cairo driver
// (pngcairo; its sans-serif text is set in DejaVu Sans through fontconfig),
// ".svg" through PLplot's own svg driver, whose text stays <text> elements
// (cairo's SVG turns every glyph into a path). Either is written whole or not
// at all (dla::file). Any other extension is an error value.
//
// PLplot keeps its state in process-wide globals: draw one figure at a time.
// Nothing is printed; PLplot's own complaints come back as error values.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <limits>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "dla/error/expected.hpp"

namespace dla::plot {

// One estimate: its measured points, the fit, and the local slope.
struct fit_panel {
  std::string title;                 // above the panel, e.g. "box counting"
  std::string x_label;               // with units, e.g. "box size ε (lattice units)"
  std::string y_label;               // e.g. "occupied boxes N"
  std::vector<double> x, y;          // the measurements, not their logarithms; > 0
  std::vector<double> local_slope;   // d log y / d log x at each x; empty, or one per
                                     // point with NaN where it is undefined
  double fit_low = 0, fit_high = 0;  // the fitted range of x, shaded
  double slope = 0, intercept = 0;   // log10 y = intercept + slope * log10 x
  std::string legend;                // the fit's legend entry, e.g. "D = 1.71 ± 0.02"
  // The lower panel: its y label, and the level its dashed line marks (the
  // fitted slope when NaN). A caller may plot there any local quantity, one
  // value per point, e.g. the local dimension.
  std::string local_label = "local slope";
  double local_level = std::numeric_limits<double>::quiet_NaN();
  // Shown in red at the top of the lower panel when not empty: what makes the
  // fit doubtful.
  std::string warning;
};

// One line of a summary: a dimension with its 95 % interval at each value of
// the parameter on the x axis (the sticking probability, the number of
// particles, ...), drawn with its own marker and colour.
struct summary_series {
  std::string label;  // e.g. "N = 10⁵, box counting"
  std::vector<double> x, mean, ci_low, ci_high;
  std::string marker = "○";  // the glyph at each point and in the legend
  // RGB; unset: the next colour of a fixed categorical palette.
  std::optional<std::array<std::uint8_t, 3>> colour{};
  // The panel the series is drawn in: series with the same name share one,
  // side by side in order of first appearance, each titled with its name
  // (the figure's title then stands above them all). All empty: one panel.
  std::string panel{};
};

struct summary_figure {
  std::string title;
  std::string x_label = "sticking probability";
  std::string y_label = "fractal dimension D";
  bool log_x = false;  // a logarithmic x axis (values > 0)
  std::vector<summary_series> series;
};

// A multifractal spectrum: τ(q) against q and f(α) against α, each value with
// its standard error (NaN where there is none: no bar is drawn).
struct spectrum_figure {
  std::string title;
  std::vector<double> q, tau, tau_error, alpha, alpha_error, f, f_error;
};

enum class format { png, svg };

// The format a path's extension asks for, ".png" or ".svg" in any case.
dla::expected<format> format_of(const std::filesystem::path& path);

// One column per panel, side by side: the log-log points with the fitted line
// over the shaded fit range, the legend in a row beneath them, and below that
// the local slope (or the panel's own local quantity) against the same x axis
// with its level as a dashed line, and the panel's warning in red above it.
// Labels may hold "_{...}" for a subscript, as in "R_{g}". Errors: no
// panels, lengths that differ, values a logarithmic axis cannot show, an empty
// or reversed fit range, the file's own errors.
dla::expected<void> write_fit_figure(const std::filesystem::path& out,
                                     std::span<const fit_panel> panels);

// The dimension against the x parameter, one line per series with its
// marker, colour and intervals as error bars. Series are dodged: series k of
// n of its panel is drawn (k - (n - 1) / 2) x 1.2 % of the x window to the side, so bars
// at the same x do not overlap. The x axis is labelled at the values the data
// sit at (a log axis gets no decade labels of its own), the legend is a column
// to the right of the plot area. Errors: no series, lengths that differ,
// values that are not finite (or not positive on a log axis), the file's own
// errors.
dla::expected<void> write_summary_figure(const std::filesystem::path& out,
                                         const summary_figure& figure);

// An x axis label of the summary figure: 1000 and above as a whole number
// with thousands separated by commas ("100,000"), others by %g ("0.05").
std::string tick_label(double value);

// Two panels side by side: τ(q) against q and f(α) against α, the points
// joined in order of q with their standard errors as bars (α's horizontal,
// f's vertical). Errors: no points, lengths that differ, a q, τ, α or f that
// is not finite, the file's own errors.
dla::expected<void> write_spectrum_figure(const std::filesystem::path& out,
                                          const spectrum_figure& figure);

}  // namespace dla::plot
