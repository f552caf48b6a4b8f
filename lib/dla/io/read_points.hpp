// read_points: the points of a stored aggregate, from a positions file or a
// full-data JSON history, with the one-line failure report a program prints.
#pragma once

#include <filesystem>
#include <vector>

#include "dla/error/expected.hpp"
#include "dla/io/input_format.hpp"
#include "dla/lattice/square_point.hpp"

namespace dla::io {

// The points of the aggregate at `path`, in file order; `format` says how the
// file is read (Positions: the CSV positions file; FullDataJson: the history).
// The error's message is the whole report, such as "Failed to read json:
// missing field `frame` at line 1 column 20"; its code is the OS error's.
expected<std::vector<lattice::square_point>> read_points(const std::filesystem::path& path,
                                                         input_format format);

}  // namespace dla::io
