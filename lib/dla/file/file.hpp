// Writing a result file whole or not at all. The bytes go to a temporary file
// in the target's own folder (so the final rename never crosses a file
// system), are flushed to the disk with fsync, and only then is the temporary
// renamed over the real name. Until that rename the real name is untouched: an
// old file stays as it was, a missing one stays missing. On any failure the
// temporary is removed.
#pragma once

#include <filesystem>
#include <string_view>

#include "dla/error/expected.hpp"
#include "dla/file/unique_fd.hpp"

namespace dla::file {

// A temporary file waiting to become `target`. Writers that need a path of
// their own (PLplot opens its output by name) write to `temporary`; writers
// that need a FILE* open `temporary` with fopen(..., "wb") or
// fdopen(dup(fd.get())), and close that stream before `commit`. Both reach the
// same file as `fd`, which `commit` flushes.
//
// Move-only. A pending file that is neither committed nor discarded is
// discarded when it goes out of scope, so an early return leaves nothing
// behind.
struct pending_file {
  std::filesystem::path target;
  std::filesystem::path temporary;
  unique_fd fd;  // open for writing while pending, empty once committed or discarded

  pending_file() = default;
  pending_file(const pending_file&) = delete;
  pending_file& operator=(const pending_file&) = delete;
  pending_file(pending_file&& other) noexcept;
  pending_file& operator=(pending_file&& other) noexcept;
  ~pending_file();
};

// Creates an empty temporary file beside `target` (named ".<name>.<pid>.<n>.tmp",
// permissions 0666 less the umask, as an ordinary new file would get). Errors
// name `target`.
dla::expected<pending_file> open(const std::filesystem::path& target);

// Appends `bytes` to the pending file through its descriptor.
dla::expected<void> write(pending_file& file, std::string_view bytes);

// fsync, close, rename over the target, then fsync the folder so the rename
// itself survives a crash. On failure before the rename the temporary is
// removed and the target untouched; the pending file is finished either way.
dla::expected<void> commit(pending_file& file);

// Closes and removes the temporary; the target is untouched. Idempotent.
void discard(pending_file& file) noexcept;

// The whole cycle for writers that have their bytes in memory.
dla::expected<void> write_whole_file(const std::filesystem::path& target, std::string_view bytes);

}  // namespace dla::file
