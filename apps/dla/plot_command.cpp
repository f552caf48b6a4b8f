// `dla plot`: its arguments and its run.
#include "dla/plot_command.hpp"

#include <string>

#include "dla/options.hpp"

namespace dla::app {

dla::cmdline::Command Plot::command() {
  using dla::cmdline::Arg;
  return dla::cmdline::Command{
      .name = std::string(name),
      .args =
          {
              Arg{.id = "path",
                  .value_name = "PATH",
                  .about = "positions file, full-data JSON history or box-count table"},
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

status Plot::run(const context&) const {
  return dla::unexpected(dla::error("dla plot: not built yet"));
}

}  // namespace dla::app
