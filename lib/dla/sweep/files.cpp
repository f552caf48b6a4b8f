// Whole-file writes through a temporary file and rename(2); reads through
// POSIX calls so that errors carry errno.
#include "dla/sweep/files.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <system_error>

namespace dla::sweep {
namespace {

unexpected<error> os_fail(const std::string& what, const std::filesystem::path& path, int code) {
  return unexpected(error(what + " " + path.string() + ": " + std::strerror(code), code));
}

}  // namespace

expected<void> write_file_whole(const std::filesystem::path& path, std::string_view bytes) {
  // The temporary name carries the pid, so that two processes writing the same
  // file (two sweeps started at once) do not write into one temporary file.
  std::filesystem::path temporary = path;
  temporary += ".tmp." + std::to_string(::getpid());
  const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return os_fail("cannot create", temporary, errno);
  std::size_t written = 0;
  while (written < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + written, bytes.size() - written);
    if (n < 0) {
      if (errno == EINTR) continue;
      const int code = errno;
      ::close(fd);
      ::unlink(temporary.c_str());
      return os_fail("cannot write", temporary, code);
    }
    written += static_cast<std::size_t>(n);
  }
  if (::fsync(fd) != 0 || ::close(fd) != 0) {
    const int code = errno;
    ::unlink(temporary.c_str());
    return os_fail("cannot write", temporary, code);
  }
  if (::rename(temporary.c_str(), path.c_str()) != 0) {
    const int code = errno;
    ::unlink(temporary.c_str());
    return os_fail("cannot replace", path, code);
  }
  return {};
}

expected<std::optional<std::string>> read_file_if_present(const std::filesystem::path& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    if (errno == ENOENT) return std::optional<std::string>();
    return os_fail("cannot open", path, errno);
  }
  std::string bytes;
  char buffer[65536];
  while (true) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0) {
      if (errno == EINTR) continue;
      const int code = errno;
      ::close(fd);
      return os_fail("cannot read", path, code);
    }
    if (n == 0) break;
    bytes.append(buffer, static_cast<std::size_t>(n));
  }
  ::close(fd);
  return std::optional<std::string>(std::move(bytes));
}

expected<void> make_folders(const std::filesystem::path& path) {
  std::error_code ec;
  // A link to nothing would be reported as a name that exists.
  if (std::filesystem::is_symlink(path, ec) && !std::filesystem::exists(path, ec)) {
    return unexpected(
        error("cannot create folder " + path.string() + ": it is a symbolic link to " +
              std::filesystem::read_symlink(path, ec).string() + ", which does not exist"));
  }
  std::filesystem::create_directories(path, ec);
  if (ec) return os_fail("cannot create folder", path, ec.value());
  return {};
}

}  // namespace dla::sweep
