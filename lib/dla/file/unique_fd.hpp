// unique_fd: an owned file descriptor, opened with EINTR retried and closed
// when the value goes, and the loop that writes every byte through one. The
// readers' input_file, the CSV writer, whole-file writes, the folder lock and
// the run's file records all hold their files through it, so a file is opened,
// written and closed one way.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string_view>
#include <utility>

#include "dla/error/expected.hpp"
#include "dla/file/os_error.hpp"

namespace dla::file {

class unique_fd {
 public:
  // ::open(path, flags, mode), retried while a signal interrupts it; the
  // error is the OS error that kept the file from opening.
  static expected<unique_fd> open(const std::filesystem::path& path, int flags, mode_t mode = 0);

  // Takes over a descriptor made by another call (a pipe, a memory file);
  // a negative one gives an empty value.
  static unique_fd adopt(int fd) { return unique_fd(fd < 0 ? -1 : fd); }

  unique_fd() = default;
  unique_fd(unique_fd&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
  unique_fd& operator=(unique_fd other) noexcept {
    std::swap(fd_, other.fd_);
    return *this;
  }
  ~unique_fd();

  int get() const { return fd_; }
  explicit operator bool() const { return fd_ >= 0; }

  // Closes the descriptor now rather than when the value goes, with the OS
  // error of the close: for a file written through it, possibly the first
  // report of a write that failed. Empty afterwards either way.
  std::optional<OsError> close();

 private:
  explicit unique_fd(int fd) : fd_(fd) {}
  int fd_ = -1;
};

// Writes every byte of `bytes` to `fd`, resuming after short writes and
// interruptions. `taken` is how many went; the error is the OS error of the
// write that failed (EIO for one that took nothing).
std::optional<OsError> write_all(int fd, std::string_view bytes, std::size_t& taken);

}  // namespace dla::file
