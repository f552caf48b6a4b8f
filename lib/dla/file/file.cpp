// Whole-or-nothing result files: temporary beside the target, fsync, rename.
#include "dla/file/file.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <utility>

namespace dla::file {
namespace {

dla::unexpected<dla::error> os_failure(const std::string& what, const std::filesystem::path& target,
                                       int code) {
  return dla::unexpected(
      dla::error("cannot " + what + " '" + target.string() + "': " + std::strerror(code), code));
}

// Unique among this process's pending files; the pid keeps it apart from
// other processes writing into the same folder, O_EXCL from everything else.
std::filesystem::path temporary_name(const std::filesystem::path& target) {
  static std::atomic<unsigned long> counter{0};
  // Built by appends: GCC 12 misreports a chain of string + as overlapping copies.
  std::string name = ".";
  name += target.filename().string();
  name += '.';
  name += std::to_string(::getpid());
  name += '.';
  name += std::to_string(counter.fetch_add(1));
  name += ".tmp";
  return target.parent_path() / name;
}

// The folder holding `target`, for the fsync that makes a rename durable.
std::filesystem::path folder_of(const std::filesystem::path& target) {
  std::filesystem::path parent = target.parent_path();
  return parent.empty() ? std::filesystem::path(".") : parent;
}

}  // namespace

pending_file::pending_file(pending_file&& other) noexcept
    : target(std::move(other.target)),
      temporary(std::move(other.temporary)),
      fd(std::exchange(other.fd, -1)) {}

pending_file& pending_file::operator=(pending_file&& other) noexcept {
  if (this != &other) {
    discard(*this);
    target = std::move(other.target);
    temporary = std::move(other.temporary);
    fd = std::exchange(other.fd, -1);
  }
  return *this;
}

pending_file::~pending_file() {
  discard(*this);
}

dla::expected<pending_file> open(const std::filesystem::path& target) {
  if (target.filename().empty()) return os_failure("write", target, EISDIR);
  pending_file file;
  file.target = target;
  // A name taken by a stale temporary of an earlier process with the same
  // pid is skipped, never reused.
  for (int attempt = 0; attempt < 100; ++attempt) {
    file.temporary = temporary_name(target);
    int fd = ::open(file.temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd >= 0) {
      file.fd = fd;
      return file;
    }
    if (errno != EEXIST) return os_failure("write", target, errno);
  }
  return os_failure("write", target, EEXIST);
}

dla::expected<void> write(pending_file& file, std::string_view bytes) {
  if (file.fd < 0) return os_failure("write", file.target, EBADF);
  while (!bytes.empty()) {
    ssize_t n = ::write(file.fd, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return os_failure("write", file.target, errno);
    }
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return {};
}

dla::expected<void> commit(pending_file& file) {
  if (file.fd < 0) return os_failure("write", file.target, EBADF);
  if (::fsync(file.fd) != 0) {
    int code = errno;
    discard(file);
    return os_failure("write", file.target, code);
  }
  int fd = std::exchange(file.fd, -1);
  if (::close(fd) != 0) {
    int code = errno;
    ::unlink(file.temporary.c_str());
    return os_failure("write", file.target, code);
  }
  if (::rename(file.temporary.c_str(), file.target.c_str()) != 0) {
    int code = errno;
    ::unlink(file.temporary.c_str());
    return os_failure("write", file.target, code);
  }
  // The file is in place; a folder that cannot be opened or synced (some file
  // systems refuse fsync on folders) only weakens the crash guarantee.
  int dir = ::open(folder_of(file.target).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir >= 0) {
    ::fsync(dir);
    ::close(dir);
  }
  return {};
}

void discard(pending_file& file) noexcept {
  if (file.fd < 0) return;
  ::close(std::exchange(file.fd, -1));
  ::unlink(file.temporary.c_str());
}

dla::expected<void> write_whole_file(const std::filesystem::path& target, std::string_view bytes) {
  auto file = open(target);
  if (!file) return dla::unexpected(std::move(file).error());
  if (auto written = write(*file, bytes); !written) return written;
  return commit(*file);
}

}  // namespace dla::file
