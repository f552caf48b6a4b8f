// unique_fd: open with EINTR retried, close once.
#include "dla/io/unique_fd.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "dla/io/os_error.hpp"

namespace dla::io {

expected<unique_fd> unique_fd::open(const std::filesystem::path& path, int flags, mode_t mode) {
  int fd;
  do {
    fd = ::open(path.c_str(), flags, mode);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return unexpected(OsError::last().as_error());
  return unique_fd(fd);
}

// A default or moved-from value holds -1 and closes nothing. A failed close is not retried: on
// Linux the number is already released and may be reused.
unique_fd::~unique_fd() {
  if (fd_ >= 0) ::close(fd_);
}

}  // namespace dla::io
