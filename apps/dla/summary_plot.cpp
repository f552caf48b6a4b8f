// The summary figure: series from the summary rows, then PLplot through dla::plot.
#include "dla/summary_plot.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <system_error>

#include "dla/image/colour.hpp"

namespace dla::app {

namespace {

// Turns summary rows into a figure and keeps the picture on disk in step with them. A first pass
// over the rows collects the distinct sizes, sticks and methods, and these decide the x axis, the
// panels and the labels; a second pass files each point under its series, which is then sorted by
// x. Rows without a mean are skipped in both passes, so they can't change the layout. The writer
// draws the result, or removes the old picture when no series came out. A method without a marker
// of its own gets the filled circle.
const char* marker_of(const std::string& method) {
  if (method == "gyration") return "○";
  if (method == "mass-radius") return "□";
  if (method == "box-counting") return "△";
  if (method == "correlation") return "◇";
  if (method == "sandbox") return "▽";
  return "●";
}

// Spreads the ranks evenly over 0 to 0.8 of the 256-entry table: of three, rank 1 has t = 0.4 and
// takes entry 102, rank 2 takes 204. A count of 1 would divide by zero, so it gets the fixed 0.35,
// entry 89.
std::array<std::uint8_t, 3> palette(std::size_t rank, std::size_t count) {
  const double t =
      count > 1 ? 0.8 * static_cast<double>(rank) / static_cast<double>(count - 1) : 0.35;
  const image::rgb c = image::viridis()[static_cast<std::size_t>(std::lround(t * 255))];
  return {c.r, c.g, c.b};
}

// Needs a sorted vector that holds the value; with duplicates removed the ranks run from 0 to size
// - 1, as palette expects.
template <class T>
std::size_t rank_of(const std::vector<T>& sorted, T value) {
  return static_cast<std::size_t>(std::lower_bound(sorted.begin(), sorted.end(), value) -
                                  sorted.begin());
}

}  // namespace

plot::summary_figure summary_figure_of(const std::vector<sweep::summary_row>& rows) {
  plot::summary_figure figure;
  std::vector<std::uint64_t> sizes;
  std::vector<double> sticks;
  std::size_t fewest = 0, most = 0;
  for (const sweep::summary_row& r : rows) {
    if (!r.stats.mean) continue;
    sizes.push_back(r.point.particles);
    sticks.push_back(r.point.stick);
    // Here 0 means no row counted yet; a plain min would stay at 0.
    fewest = fewest == 0 ? r.stats.runs : std::min(fewest, r.stats.runs);
    most = std::max(most, r.stats.runs);
  }
  // unique drops only equal neighbours, hence the sort first. The order is relied on again by
  // rank_of and by front() and back() as smallest and largest.
  std::sort(sizes.begin(), sizes.end());
  sizes.erase(std::unique(sizes.begin(), sizes.end()), sizes.end());
  std::sort(sticks.begin(), sticks.end());
  sticks.erase(std::unique(sticks.begin(), sticks.end()), sticks.end());
  // Past this point sizes, sticks and rows each have an element, which the front() and back()
  // calls below need.
  if (sizes.empty()) return figure;
  const bool by_size = sizes.size() > 1 && sticks.size() == 1;
  std::vector<std::string> methods;
  for (const sweep::summary_row& r : rows) {
    if (r.stats.mean && std::find(methods.begin(), methods.end(), r.method) == methods.end()) {
      methods.push_back(r.method);
    }
  }
  // Sizes and sticks both varying: a panel per method, a line per size.
  const bool by_method = sizes.size() > 1 && sticks.size() > 1 && methods.size() > 1;

  for (const sweep::summary_row& r : rows) {
    if (!r.stats.mean) continue;
    const std::string size = "N=" + std::to_string(r.point.particles);
    const std::string label = by_size ? r.method : by_method ? size : size + " " + r.method;
    const std::string panel = by_method ? r.method : "";
    // The label alone is not enough: with a panel per method, "N=1000" occurs once in each panel.
    auto it = std::find_if(
        figure.series.begin(), figure.series.end(),
        [&](const plot::summary_series& s) { return s.label == label && s.panel == panel; });
    if (it == figure.series.end()) {
      plot::summary_series series;
      series.label = label;
      series.panel = panel;
      series.marker = marker_of(r.method);
      series.colour =
          by_size ? palette(0, 1) : palette(rank_of(sizes, r.point.particles), sizes.size());
      figure.series.push_back(std::move(series));
      // push_back may reallocate, which invalidates the old iterator.
      it = figure.series.end() - 1;
    }
    // x, mean, ci_low and ci_high grow together, so one index is one point in all four.
    it->x.push_back(by_size ? static_cast<double>(r.point.particles) : r.point.stick);
    it->mean.push_back(*r.stats.mean);
    // A bar of no length where one run gives no interval.
    it->ci_low.push_back(r.stats.ci95_low.value_or(*r.stats.mean));
    it->ci_high.push_back(r.stats.ci95_high.value_or(*r.stats.mean));
  }
  for (plot::summary_series& s : figure.series) {
    // Sorts indices rather than values, so that one permutation reorders all four vectors: x of
    // {1, 0.1} gives order {1, 0} and becomes {0.1, 1}.
    std::vector<std::size_t> order(s.x.size());
    for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
    std::stable_sort(order.begin(), order.end(),
                     [&](std::size_t a, std::size_t b) { return s.x[a] < s.x[b]; });
    // Reads from s and writes to a copy, since moving values in place would overwrite some not yet
    // read.
    plot::summary_series sorted = s;
    for (std::size_t i = 0; i < order.size(); ++i) {
      sorted.x[i] = s.x[order[i]], sorted.mean[i] = s.mean[order[i]];
      sorted.ci_low[i] = s.ci_low[order[i]], sorted.ci_high[i] = s.ci_high[order[i]];
    }
    s = std::move(sorted);
  }
  if (by_size) {
    figure.x_label = "number of particles N";
    figure.log_x = true;
  } else {
    figure.log_x = sticks.size() > 1 && sticks.back() >= 10 * sticks.front();
  }

  // The first row speaks for the whole table on lattice and release.
  const sweep::parameter_point& point = rows.front().point;
  std::string title = std::string(space::row(point.kind).title) + ", release " +
                      std::string(dla::run::release_name(point.release));
  // When sizes and sticks both vary, neither is held fixed and the title names neither.
  if (by_size) {
    title += ", stick " + plot::tick_label(sticks.front());
  } else if (sizes.size() == 1) {
    title += ", N = " + plot::tick_label(static_cast<double>(sizes.front()));
  }
  title += ", " + (fewest == most ? "" : std::to_string(fewest) + "–") + std::to_string(most) +
           (most == 1 ? " seed" : " seeds") + " per point, 95 % intervals";
  figure.title = std::move(title);
  return figure;
}

std::filesystem::path summary_plot_path(const std::filesystem::path& dir) {
  return dir / "summary.png";
}

dla::expected<bool> write_summary_plot(const std::filesystem::path& dir,
                                       const std::vector<sweep::summary_row>& rows) {
  const std::filesystem::path path = summary_plot_path(dir);
  const plot::summary_figure figure = summary_figure_of(rows);
  if (figure.series.empty()) {
    std::error_code ec;
    // A picture that was not there is no error: remove then returns false and leaves ec clear.
    std::filesystem::remove(path, ec);
    if (ec) {
      return dla::unexpected(
          dla::error("cannot remove " + path.string() + ": " + ec.message(), ec.value()));
    }
    return false;
  }
  if (auto written = plot::write_summary_figure(path, figure); !written) {
    return dla::unexpected(std::move(written).error());
  }
  return true;
}

}  // namespace dla::app
