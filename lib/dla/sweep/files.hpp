// Whole-file reads and writes for the sweep's own files (plan, markers,
// summary): a file is replaced by writing a temporary file in the same folder,
// flushing it and renaming it over the old one, so readers see the old or the
// new content, never a part.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "dla/error/expected.hpp"

namespace dla::sweep {

// Writes `bytes` to `path` whole (temporary file, fsync, rename).
expected<void> write_file_whole(const std::filesystem::path& path, std::string_view bytes);
// The file's bytes; nullopt when it does not exist; an error when it exists
// but cannot be read.
expected<std::optional<std::string>> read_file_if_present(const std::filesystem::path& path);
// Creates the folder and its parents; an error names the folder.
expected<void> make_folders(const std::filesystem::path& path);

}  // namespace dla::sweep
