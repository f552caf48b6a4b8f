// input_file: open and read with EINTR retried, the descriptor closed at the end.
#include "dla/io/input_file.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <memory>
#include <utility>

#include "dla/io/os_error.hpp"

namespace dla::io {

expected<input_file> input_file::open(const std::filesystem::path& path) {
  int fd;
  do {
    // O_CLOEXEC keeps the descriptor from being inherited by a program started through exec.
    fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return unexpected(OsError::last().as_error());
  return input_file(fd);
}

// The source is left with -1, which its destructor skips, so the descriptor is closed once.
input_file::input_file(input_file&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}

// Swapping hands this object's old descriptor to `other`, whose destructor closes it;
// self-assignment changes nothing.
input_file& input_file::operator=(input_file&& other) noexcept {
  std::swap(fd_, other.fd_);
  return *this;
}

input_file::~input_file() {
  if (fd_ >= 0) ::close(fd_);
}

expected<void> input_file::feed(const std::function<bool(std::string_view)>& feed) {
  const auto piece = std::make_unique_for_overwrite<char[]>(kFilePieceSize);
  for (;;) {
    const ssize_t n = ::read(fd_, piece.get(), kFilePieceSize);
    if (n < 0) {
      if (errno == EINTR) continue;
      return unexpected(OsError::last().as_error());
    }
    // End of file and a `feed` that returns false both count as success, so a caller must learn of
    // a refusal elsewhere. The view is valid only during the call, since the next read overwrites
    // the buffer.
    if (n == 0 || !feed(std::string_view(piece.get(), static_cast<std::size_t>(n)))) return {};
  }
}

}  // namespace dla::io
