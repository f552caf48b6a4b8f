// read_points: the points of a stored aggregate, from a positions file or a
// full-data JSON history. The box-count run is its caller.
#pragma once

#include <filesystem>
#include <string>
#include <variant>
#include <vector>

#include "dla/io/input_format.hpp"
#include "dla/lattice/square_point.hpp"

namespace dla::io {

// Why the aggregate could not be read: the whole one-line failure report,
// such as "Failed to read json: missing field `frame` at line 1 column 20".
struct ReadFailure {
  std::string report;
};

// The points of the aggregate at `path`, in file order; `format` says how the
// file is read (Positions: the CSV positions file; FullDataJson: the history).
std::variant<std::vector<lattice::square_point>, ReadFailure> read_points(
    const std::filesystem::path& path, input_format format);

}  // namespace dla::io
