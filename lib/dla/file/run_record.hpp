// The record a finished run keeps of its result files: each file's name,
// length and CRC-32, as the "files" member of the run's run.json, which is
// written after every other result. A folder's results are therefore a
// complete set only while its run.json names each of them with the bytes
// they hold: a file left by an earlier run, replaced by a later one or cut
// short by a kill between the renames no longer matches, and readers refuse it.
//
// The member's text, one file per line:
//   "files": {
//     "positions.csv": {"bytes": 19599, "crc32": "0badf00d"},
//     ...
//   }
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "dla/error/expected.hpp"

namespace dla::file {

inline constexpr const char* run_record_name = "run.json";

struct file_record {
  std::string name;  // within the run's folder
  std::uint64_t bytes = 0;
  std::uint32_t crc32 = 0;
};

// The record of `path` as it is now. Errors: it cannot be read.
dla::expected<file_record> record_of(const std::filesystem::path& path);

// The "files" member's text (from `"files"` to its closing brace), indented
// by two spaces as a member of a top-level object.
std::string render_records(std::span<const file_record> files);

// The records of a run.json's "files" member; nullopt when it has none (a
// run.json of an older toolkit) or the member is not of the shape written.
std::optional<std::vector<file_record>> parse_records(std::string_view run_json);

// How `path` stands against the run.json beside it.
enum class recorded { no_record, matches };

// `no_record` when the folder has no run.json or one without records (a
// plain file, or a run of an older toolkit); `matches` when it names the
// file with its bytes. Errors: the run.json names the file with other bytes,
// does not name it at all, or the file cannot be read.
dla::expected<recorded> check_recorded(const std::filesystem::path& path);

}  // namespace dla::file
