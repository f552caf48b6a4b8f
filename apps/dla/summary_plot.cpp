// The summary figure: series from the summary rows, then PLplot through dla::plot.
#include "dla/summary_plot.hpp"

#include <algorithm>
#include <string>
#include <system_error>

namespace dla::app {

plot::summary_figure summary_figure_of(const std::vector<sweep::summary_row>& rows) {
  plot::summary_figure figure;
  double lowest = 0, highest = 0;
  bool any = false;
  for (const sweep::plot_series& s : sweep::summary_series(rows)) {
    plot::summary_series series;
    series.label = s.label;
    for (const sweep::plot_point& p : s.points) {
      series.stick.push_back(p.stick);
      series.mean.push_back(p.mean);
      // A bar of no length where one run gives no interval.
      series.ci_low.push_back(p.ci95_low.value_or(p.mean));
      series.ci_high.push_back(p.ci95_high.value_or(p.mean));
      lowest = any ? std::min(lowest, p.stick) : p.stick;
      highest = any ? std::max(highest, p.stick) : p.stick;
      any = true;
    }
    figure.series.push_back(std::move(series));
  }
  figure.log_stick = any && highest >= 10 * lowest;

  if (!rows.empty()) {
    const sweep::parameter_point& point = rows.front().point;
    figure.title = std::string(point.dim == 3 ? "cubic" : "square") + " lattice, release " +
                   std::string(dla::run::release_name(point.release)) + ", 95 % intervals";
  }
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
