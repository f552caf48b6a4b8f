// `read`: the points of a stored aggregate, from a positions file or a
// full-data JSON history. The box-count run is its caller.
#pragma once

#include <filesystem>
#include <string>
#include <variant>
#include <vector>

#include "cli/cli.hpp"
#include "system/spaces/square_grid.hpp"

namespace tools {

// Why the aggregate could not be read: the whole one-line failure report,
// such as "Failed to read json: missing field `frame` at line 1 column 20".
struct ReadFailure {
  std::string report;
};

// The points of the aggregate at `path`, in file order; `format` says how the
// file is read (Positions: the CSV positions file; FullDataJson: the history).
std::variant<std::vector<Grid2D>, ReadFailure> read(const std::filesystem::path& path,
                                                    OutputFormat format);

}  // namespace tools
