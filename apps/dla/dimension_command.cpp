// `dla dimension`: its arguments and its run.
#include "dla/dimension_command.hpp"

#include <string>

#include "dla/input.hpp"
#include "dla/options.hpp"
#include "dla/report/dimension_report.hpp"

namespace dla::app {

dla::cmdline::Command Dimension::command() {
  using dla::cmdline::Arg;
  return dla::cmdline::Command{
      .name = std::string(name),
      .args =
          {
              input_path_argument(),
              Arg{.id = "json",
                  .long_name = "json",
                  .flag = true,
                  .about = "print one JSON object instead of the summary"},
              method_option(),
              range_option(),
          },
      .about = "Estimate the fractal dimension of an aggregate",
  };
}

// Reads the values by the ids declared in command(), so an id renamed there must be renamed here
// as well.
Dimension Dimension::from(const dla::cmdline::Matches& m) {
  return Dimension{.path = m.get<std::string>("path"),
                   .json = m.flag("json"),
                   .methods = methods_of(m),
                   .range = range_of(m)};
}

status Dimension::run(const context& io) const {
  // measure_input turns a report without estimates into an error, so a report that reaches the
  // output below holds at least one. Its errors already begin with the path and pass through
  // unchanged.
  auto report = measure_input(path, methods, range);
  if (!report) return dla::unexpected(std::move(report).error());
  // Both renderings come from the same report; --json changes only the form.
  io.out << (json ? report::render_json(report.value()) : report::render_summary(report.value()));
  return 0;
}

}  // namespace dla::app
