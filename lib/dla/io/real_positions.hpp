// The positions file of an off-lattice aggregate: a header "x,y" or "x,y,z"
// and then one particle a line, each coordinate a real number (the shortest
// round-trip form `dla grow --space continuum` writes, or any decimal or
// exponent form strtod reads, such as "1.5", "-2e3"). Lines end at LF or
// CRLF; blank lines are not records.
//
// A file whose every coordinate is an integer written without a point or an
// exponent ("3", not "3.0") is a lattice file, as `model` and `dla grow` on
// a lattice write them, and is refused as one; so is a file with the cubic
// header "r0,r1,r2".
#pragma once

#include <array>
#include <filesystem>
#include <string_view>
#include <vector>

#include "dla/error/expected.hpp"
#include "dla/space/kind.hpp"

namespace dla::io {

struct real_positions {
  space::kind kind = space::kind::continuum_2d;  // of the header's columns
  std::vector<std::array<double, 3>> points;     // z = 0 in 2D
};

// Whether `data` starts as an off-lattice positions file does: its header
// is "x,y" or "x,y,z" and its first coordinate has a point or an exponent.
bool looks_like_real_positions(std::string_view data);

// The particles of `data`, or a one-line reason: "line N: ...".
dla::expected<real_positions> parse_real_positions(std::string_view data);

// The same for the file at `path` (its OS error when it cannot be read).
dla::expected<real_positions> read_real_positions(const std::filesystem::path& path);

}  // namespace dla::io
