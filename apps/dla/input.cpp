// Reading and measuring the input of a `dla` subcommand, with the path before
// every error.
#include "dla/input.hpp"

#include <string>
#include <utility>
#include <vector>

#include "dla/analysis/geometry.hpp"
#include "dla/file/input_file.hpp"
#include "dla/file/run_record.hpp"
#include "dla/io/real_positions.hpp"

namespace dla::app {

namespace {

// Puts the path in front of a message that lacks it. Errors that come from read_input already have
// it and must not go through here again, or the path would appear twice.
dla::unexpected<dla::error> about(const std::filesystem::path& path, const dla::error& e) {
  return dla::unexpected(dla::error(path.string() + ": " + e.message, e.os_code));
}

// The refusal of an input none of the chosen methods could measure, with
// each method's reason.
dla::unexpected<dla::error> nothing_estimated(const std::filesystem::path& path,
                                              const report::dimension_report& result) {
  std::string reasons;
  for (const report::skipped_method& s : result.skipped) {
    reasons += reasons.empty() ? "" : "; ";
    reasons += std::string(analysis::method_name(s.which)) + ": " + s.reason;
  }
  return about(path, dla::error("no dimension could be estimated (" + reasons + ")"));
}

}  // namespace

bool is_off_lattice_file(const std::filesystem::path& path) {
  // A file that cannot be read is left to the readers to report.
  const auto head = dla::file::read_start(path, 65536);
  return io::looks_like_real_positions(head ? *head : std::string());
}

dla::expected<io::stored_aggregate> read_input(const std::filesystem::path& path) {
  // A file in a run's folder is measured only while it is the one the run
  // recorded: not one left by an earlier run, nor one of a run cut short.
  if (auto recorded = dla::file::check_recorded(path); !recorded) {
    return dla::unexpected(std::move(recorded).error());
  }
  auto read = io::read_aggregate(path);
  if (!read) return about(path, read.error());
  return read;
}

dla::expected<analysis::aggregate> read_particles(const std::filesystem::path& path) {
  auto read = read_input(path);
  // Passed on unchanged, since read_input has already named the path.
  if (!read) return dla::unexpected(std::move(read).error());
  if (read.value().kind == io::stored_kind::box_count_table) {
    return about(path, dla::error("a box-count table holds no particles; expected a positions "
                                  "file or a full-data JSON history"));
  }
  if (read.value().particles.points.empty()) {
    return about(path, dla::error("no particles"));
  }
  // Moves the particles out of the local result, which is not used afterwards, instead of copying
  // a possibly large list of points.
  return std::move(read.value().particles);
}

dla::expected<report::dimension_report> measure_input(const std::filesystem::path& path,
                                                      std::span<const analysis::method> methods,
                                                      std::optional<analysis::scale_range> range) {
  // A positions file of real coordinates (a continuum run's) is measured by
  // the methods that take them.
  if (is_off_lattice_file(path)) {
    if (auto recorded = dla::file::check_recorded(path); !recorded) {
      return dla::unexpected(std::move(recorded).error());
    }
    auto real = io::read_real_positions(path);
    if (!real) return dla::unexpected(std::move(real).error());
    if (real->points.size() < 2) {
      return about(path, dla::error("only one particle: a dimension needs at least two"));
    }
    const analysis::real_points points{real->kind, std::move(real->points)};
    report::dimension_report result = report::measure(path.string(), points, methods, range);
    if (result.estimates.empty()) return nothing_estimated(path, result);
    return result;
  }
  auto read = read_input(path);
  if (!read) return dla::unexpected(std::move(read).error());
  report::dimension_report result;
  if (read.value().kind == io::stored_kind::box_count_table) {
    if (read.value().table.empty())
      return about(path, dla::error("a box-count table without rows"));
    result = report::measure(path.string(), read.value().table, methods, range);
  } else {
    const analysis::aggregate& particles = read.value().particles;
    if (auto valid = analysis::check_measurable(particles); !valid) {
      return about(path, valid.error());
    }
    result = report::measure(path.string(), particles, methods, range);
  }
  // A lacunarity table is a result though it holds no dimension.
  if (result.estimates.empty() && !result.lacunarity) return nothing_estimated(path, result);
  return result;
}

}  // namespace dla::app
