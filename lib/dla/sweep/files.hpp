// Whole-file reads and folder creation for the sweep's own files (plan,
// markers, summary). They are written with dla::file::write_whole_file, so
// readers see the old or the new content, never a part.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "dla/error/expected.hpp"

namespace dla::sweep {

// The file's bytes; nullopt when it does not exist; an error when it exists
// but cannot be read.
expected<std::optional<std::string>> read_file_if_present(const std::filesystem::path& path);
// Creates the folder and its parents; an error names the folder.
expected<void> make_folders(const std::filesystem::path& path);

}  // namespace dla::sweep
