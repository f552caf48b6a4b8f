// `dla plot`: its arguments and its run.
#include "dla/plot_command.hpp"

#include <string>
#include <string_view>
#include <utility>

#include "dla/file/input_file.hpp"
#include "dla/fit_panels.hpp"
#include "dla/harmonic/results.hpp"
#include "dla/input.hpp"
#include "dla/options.hpp"
#include "dla/plot/plot.hpp"

namespace dla::app {
namespace {

// The file's bytes when it is a spectrum table (its first line the spectrum
// header); nothing for any other file, which the aggregate readers judge.
std::optional<std::string> spectrum_text(const std::filesystem::path& path) {
  // Its first line is the header when the file starts with it followed by a
  // line end or by nothing.
  const std::string_view header = harmonic::kSpectrumHeader;
  // One byte more than the header is requested so that a longer first line that merely begins with
  // the header is told apart: the extra byte must be a newline, or be absent because the file ends
  // there. A carriage return in that place does not match.
  const auto head = dla::file::read_start(path, header.size() + 1);
  if (!head || (*head != header && *head != std::string(header) + '\n')) return std::nullopt;
  // The second read, without the limit, happens only after the start has matched, so a large
  // positions file is not loaded just to be turned down.
  auto text = dla::file::read_start(path);
  if (!text) return std::nullopt;
  return std::move(*text);
}

// Turns the parsed table into parallel columns, one entry per row, and hands them to the plot
// writer. Parse errors get the path put before them here; the writer's own result is passed on
// unchanged.
dla::expected<void> draw_spectrum(const std::filesystem::path& path, const std::string& text,
                                  const std::filesystem::path& out) {
  auto read = harmonic::parse_spectrum_csv(text);
  if (!read) return dla::unexpected(dla::error(path.string() + ": " + read.error().message));
  plot::spectrum_figure fig;
  // The title names the folder that holds the table: runs/a/spectrum.csv gives "growth
  // probabilities of a". A bare file name has no parent folder, and the next line then drops the
  // "of" part.
  fig.title = "growth probabilities of " + path.parent_path().filename().string();
  if (path.parent_path().empty()) fig.title = "growth probabilities";
  // Row j and its errors are matched by index alone, so `errors` must hold an entry for each of
  // `rows`. The q column is drawn without an error.
  for (std::size_t j = 0; j < read->rows.size(); ++j) {
    const harmonic::spectrum_row& r = read->rows[j];
    const harmonic::spectrum_row& e = read->errors[j];
    fig.q.push_back(r.q);
    fig.tau.push_back(r.tau);
    fig.tau_error.push_back(e.tau);
    fig.alpha.push_back(r.alpha);
    fig.alpha_error.push_back(e.alpha);
    fig.f.push_back(r.f);
    fig.f_error.push_back(e.f);
  }
  return plot::write_spectrum_figure(out, fig);
}

}  // namespace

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
      .about = "Draw the dimension fits of an aggregate, or the spectrum of dla harmonic",
  };
}

// The two conversions rely on the parser having checked the values: an absent --method gives an
// empty list, an absent --range gives nullopt, and run tells from these whether either was given.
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
  // The spectrum test comes before measure_input, which knows only aggregates and box-count tables
  // and would take the file for one of those.
  if (const auto spectrum = spectrum_text(path)) {
    // Options that cannot affect a spectrum are refused, so that nobody takes the figure for one
    // restricted to the given range or method.
    if (!methods.empty() || range) {
      return dla::unexpected(dla::error(path.string() +
                                        ": a spectrum table is drawn whole; --method and --range "
                                        "apply to aggregates"));
    }
    if (auto written = draw_spectrum(path, *spectrum, out); !written) {
      return dla::unexpected(std::move(written).error());
    }
    return 0;
  }
  auto report = measure_input(path, methods, range);
  if (!report) return dla::unexpected(std::move(report).error());
  // Methods that did not apply are only notes on the error stream: the figure is still drawn from
  // the others and the status stays 0. When none gave a result, measure_input has already returned
  // an error with the reasons.
  for (const report::skipped_method& s : report.value().skipped) {
    io.err << "note: " << analysis::method_name(s.which) << " is not drawn: " << s.reason << '\n';
  }
  if (report.value().lacunarity) {
    io.err << "note: lacunarity is not drawn: it is a table, which dla dimension prints\n";
  }
  const std::vector<plot::fit_panel> panels = fit_panels(report.value());
  if (auto written = plot::write_fit_figure(out, panels); !written) {
    return dla::unexpected(std::move(written).error());
  }
  return 0;
}

}  // namespace dla::app
