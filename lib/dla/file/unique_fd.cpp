// unique_fd: open with EINTR retried, close once; write_all's loop.
#include "dla/file/unique_fd.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

namespace dla::file {

expected<unique_fd> unique_fd::open(const std::filesystem::path& path, int flags, mode_t mode) {
  int fd;
  do {
    fd = ::open(path.c_str(), flags, mode);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return unexpected(OsError::last().as_error());
  return unique_fd(fd);
}

unique_fd::~unique_fd() {
  if (fd_ >= 0) ::close(fd_);
}

std::optional<OsError> unique_fd::close() {
  if (fd_ < 0) return std::nullopt;
  // Not retried on EINTR: Linux has let go of the descriptor either way.
  if (::close(std::exchange(fd_, -1)) != 0) return OsError::last();
  return std::nullopt;
}

std::optional<OsError> write_all(int fd, std::string_view bytes, std::size_t& taken) {
  taken = 0;
  while (taken < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + taken, bytes.size() - taken);
    if (n < 0) {
      if (errno == EINTR) continue;
      return OsError::last();
    }
    if (n == 0) return OsError{EIO};
    taken += static_cast<std::size_t>(n);
  }
  return std::nullopt;
}

}  // namespace dla::file
