// read_aggregate: a stored aggregate of any kind the toolkit writes,
// recognised from its content rather than from its name or a flag:
// - a positions file of either lattice: a CSV header naming x and y (`model`
//   on the square lattice and `clustra` write "x,y"), with z for the cubic
//   lattice ("x,y,z" from `clustra`), or r0, r1 (and r2) as `model --dim 3`
//   writes; read by the streaming positions reader (positions_csv.hpp) in its
//   lattice-column mode; other columns are ignored;
// - a full-data JSON history: the first byte that is not white space is "[";
//   read by the streaming history reader (history_json.hpp); square lattice;
// - a box-count table as `tools box-count` writes it: a CSV header naming w
//   and n_occupied; each row a finite w > 0 and a count.
// The kind is decided from the first line (at most its first 64 KiB); the
// file is then read once, in pieces, so memory follows the points kept.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string_view>
#include <vector>

#include "dla/error/expected.hpp"
#include "dla/io/box_count_row.hpp"
#include "dla/space/aggregate.hpp"

namespace dla::io {

enum class stored_kind { positions, history, box_count_table };

struct stored_aggregate {
  stored_kind kind = stored_kind::positions;
  space::aggregate particles{};        // positions and history, in file order
  std::vector<box_count_row> table{};  // box-count table, in file order
};

// The file at `path`. Errors are one line without the path (the caller names
// the file): "empty file", what a recognised file's reader found wrong, an
// OS error with its code, or, for content of no known kind, what was
// expected instead.
dla::expected<stored_aggregate> read_aggregate(const std::filesystem::path& path);

// The same on bytes in memory (tests).
dla::expected<stored_aggregate> parse_aggregate(std::string_view bytes);

// The line a file of no known kind is refused with.
inline constexpr const char* kUnknownInput =
    "not a positions file (a CSV header x,y or x,y,z or r0,r1 or r0,r1,r2), a full-data JSON "
    "history (a JSON array) or a box-count table (a CSV header w,n_occupied)";

}  // namespace dla::io
