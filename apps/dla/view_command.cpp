// `dla view`: its arguments and its run. A run's folder stands for the
// positions.csv it holds.
#include "dla/view_command.hpp"

#include <algorithm>
#include <cctype>
#include <string>
#include <system_error>

#include "dla/file/file.hpp"
#include "dla/file/run_record.hpp"
#include "dla/input.hpp"
#include "dla/io/real_positions.hpp"
#include "dla/view/page.hpp"

namespace dla::app {

// Turns an aggregate's positions into a single HTML page. The ids "input" and "out" declared here
// are the keys from() looks up, so both places must change together. run() checks the output name,
// resolves the input to a positions file, loads it through one of two readers into a common list
// of points, then renders and writes; a failure at any earlier step returns before the page is
// written.
dla::cmdline::Command View::command() {
  using dla::cmdline::Arg;
  return dla::cmdline::Command{
      .name = std::string(name),
      .args =
          {
              Arg{.id = "input",
                  .value_name = "POSITIONS|RUN_DIR",
                  .about = "positions file or history, or the folder of a `dla grow` run"},
              Arg{.id = "out", .value_name = "OUT", .about = "page to write: .html"},
          },
      .about = "Write an aggregate as an HTML page to turn, zoom and replay in a browser",
  };
}

View View::from(const dla::cmdline::Matches& m) {
  return View{.input = m.get<std::string>("input"), .out = m.get<std::string>("out")};
}

status View::run(const context&) const {
  // Lowercased so that "OUT.HTML" passes too; the unsigned char parameter matters because
  // std::tolower is undefined for negative char values.
  std::string extension = out.extension().string();
  std::transform(extension.begin(), extension.end(), extension.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  if (extension != ".html" && extension != ".htm") {
    return dla::unexpected(
        dla::error(out.string() + ": unknown page type; the name must end in .html"));
  }
  // With an error code this call does not throw; a path that cannot be examined counts as a file,
  // not a folder.
  std::error_code ec;
  const bool folder = std::filesystem::is_directory(input, ec);
  const std::filesystem::path positions = folder ? input / "positions.csv" : input;
  view::page_options options;
  // "runs/a/." normalizes to "runs/a/", whose filename is empty, so the parent "runs/a" supplies
  // the title "a".
  const std::filesystem::path named = folder ? input.lexically_normal() : input;
  options.title =
      (folder && named.filename().empty() ? named.parent_path() : named).filename().string();
  // The root folder "/" still has no filename after that step.
  if (options.title.empty()) options.title = "aggregate";
  std::vector<view::position> at;
  space::kind kind = space::kind::square;
  if (is_off_lattice_file(positions)) {
    // An off-lattice run's disks (balls) of diameter 1 at their real centres.
    if (auto recorded = dla::file::check_recorded(positions); !recorded) {
      return dla::unexpected(std::move(recorded).error());
    }
    auto real = io::read_real_positions(positions);
    if (!real) return dla::unexpected(std::move(real).error());
    kind = real->kind;
    at.reserve(real->points.size());
    for (const auto& p : real->points) at.push_back({p[0], p[1], p[2]});
  } else {
    auto particles = read_particles(positions);
    if (!particles) return dla::unexpected(std::move(particles).error());
    kind = particles.value().kind;
    at = view::positions_of(particles.value().points);
  }
  auto page = view::render_page(at, kind, options);
  if (!page) {
    // render_page receives only points, so the source path is added here.
    return dla::unexpected(dla::error(positions.string() + ": " + page.error().message));
  }
  if (auto written = dla::file::write_whole_file(out, *page); !written) {
    return dla::unexpected(std::move(written).error());
  }
  return 0;
}

}  // namespace dla::app
