// Whole-file reads and folder creation through POSIX calls, so that errors
// carry errno.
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
