// One run at a time in a results folder. Two runs writing into one folder
// would interleave their files and both report success, so a run takes the
// folder's lock first and a second is refused with the first one's pid.
//
// The lock is an flock(2) on DIR/.lock, which holds the holder's pid: the
// kernel drops it when the holder ends, however it ends, so a killed run
// never leaves the folder locked. The holder removes the file when it lets
// go; a run that finds the file it locked removed or replaced meanwhile
// takes the lock again on the new one.
#pragma once

#include <cstddef>
#include <filesystem>

#include "dla/error/expected.hpp"
#include "dla/file/unique_fd.hpp"

namespace dla::file {

inline constexpr const char* lock_name = ".lock";

// Held while the value lives; move-only.
struct folder_lock {
  std::filesystem::path path;
  unique_fd fd;

  folder_lock() = default;
  folder_lock(const folder_lock&) = delete;
  folder_lock& operator=(const folder_lock&) = delete;
  folder_lock(folder_lock&& other) noexcept;
  folder_lock& operator=(folder_lock&& other) noexcept;
  ~folder_lock();
};

// Locks the existing folder `dir` without waiting. Errors: another process
// holds it ("DIR is in use by another run (pid N)"), or the lock file cannot
// be made.
dla::expected<folder_lock> lock_folder(const std::filesystem::path& dir);

// Removes the temporaries of whole-file writes (".<name>.<pid>.<n>.tmp")
// that runs killed mid-write left in the locked folder: while the lock is
// held no other run writes there, so every such file is stale. Returns how
// many were removed.
std::size_t remove_stale_temporaries(const folder_lock& lock);

// Removes the lock file and lets go. Idempotent.
void unlock(folder_lock& lock) noexcept;

}  // namespace dla::file
