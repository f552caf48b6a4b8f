// `dla plot`: its arguments and its run.
#include "dla/plot_command.hpp"

#include <string>

#include "dla/fit_panels.hpp"
#include "dla/input.hpp"
#include "dla/options.hpp"
#include "dla/plot/plot.hpp"

namespace dla::app {

// PATH and OUT have no long name, so they are told apart by their order in this list. The ids must
// stay equal to the strings that from() looks up.
dla::cmdline::Command Plot::command() {
  using dla::cmdline::Arg;
  return dla::cmdline::Command{
      .name = std::string(name),
      .args =
          {
              input_path_argument(),
              Arg{.id = "out", .value_name = "OUT", .about = "figure to write: .png or .svg"},
              method_option(),
              range_option(),
          },
      .about = "Draw the dimension fits of an aggregate",
  };
}

Plot Plot::from(const dla::cmdline::Matches& m) {
  return Plot{.path = m.get<std::string>("path"),
              .out = m.get<std::string>("out"),
              .methods = methods_of(m),
              .range = range_of(m)};
}

status Plot::run(const context& io) const {
  // The figure's format comes first: a wrong name is refused before any
  // reading or fitting.
  if (auto format = plot::format_of(out); !format) {
    return dla::unexpected(std::move(format).error());
  }
  auto report = measure_input(path, methods, range);
  if (!report) return dla::unexpected(std::move(report).error());
  // A skipped method is a note and not a failure: the notes go to the error stream, and the figure
  // is still written from the remaining report.
  for (const report::skipped_method& s : report.value().skipped) {
    io.err << "note: " << analysis::method_name(s.which) << " is not drawn: " << s.reason << '\n';
  }
  const std::vector<plot::fit_panel> panels = fit_panels(report.value());
  // An error returned here is printed by main as "error: ..." with status 1, so nothing is printed
  // at this point.
  if (auto written = plot::write_fit_figure(out, panels); !written) {
    return dla::unexpected(std::move(written).error());
  }
  return 0;
}

}  // namespace dla::app
