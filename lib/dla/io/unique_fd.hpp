// unique_fd: an owned file descriptor, opened with EINTR retried and closed
// when the value goes. The readers' input_file and the CSV writer both hold
// their file through it, so a file is opened and closed one way.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <utility>

#include "dla/error/expected.hpp"

namespace dla::io {

class unique_fd {
 public:
  // ::open(path, flags, mode), retried while a signal interrupts it; the
  // error is the OS error that kept the file from opening.
  static expected<unique_fd> open(const std::filesystem::path& path, int flags, mode_t mode = 0);

  unique_fd() = default;
  unique_fd(unique_fd&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
  unique_fd& operator=(unique_fd other) noexcept {
    std::swap(fd_, other.fd_);
    return *this;
  }
  ~unique_fd();

  int get() const { return fd_; }
  explicit operator bool() const { return fd_ >= 0; }

 private:
  explicit unique_fd(int fd) : fd_(fd) {}
  int fd_ = -1;
};

}  // namespace dla::io
