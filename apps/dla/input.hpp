// The input step the `dla` subcommands share: a stored aggregate read and,
// for the dimension commands, measured. Every error is one line that starts
// with the input's path.
#pragma once

#include <filesystem>
#include <optional>
#include <span>

#include "dla/analysis/types.hpp"
#include "dla/error/expected.hpp"
#include "dla/io/read_aggregate.hpp"
#include "dla/report/dimension_report.hpp"

namespace dla::app {

// Whether the file at `path` is a positions file of real coordinates (an
// off-lattice run's; io/real_positions.hpp).
bool is_off_lattice_file(const std::filesystem::path& path);

// The file at `path`, of any kind read_aggregate knows.
dla::expected<io::stored_aggregate> read_input(const std::filesystem::path& path);

// The particles at `path` (a positions file or a history, not a table).
dla::expected<analysis::aggregate> read_particles(const std::filesystem::path& path);

// The dimension report of the input at `path` by `methods` (all when empty).
// Particles must pass analysis::check_measurable (not empty, more than one,
// not all in one cell; a straight line is measured, its dimension is 1); a
// report in which no method applied is an error naming each method's reason,
// never an empty result.
dla::expected<report::dimension_report> measure_input(const std::filesystem::path& path,
                                                      std::span<const analysis::method> methods,
                                                      std::optional<analysis::scale_range> range);

}  // namespace dla::app
