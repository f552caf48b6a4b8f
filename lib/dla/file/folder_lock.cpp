// The folder lock: flock on DIR/.lock, with the holder's pid inside.
#include "dla/file/folder_lock.hpp"

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstdint>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>

#include "dla/file/os_error.hpp"

namespace dla::file {
namespace {

dla::unexpected<dla::error> cannot_lock(const std::filesystem::path& dir, int code) {
  return dla::unexpected(
      dla::error("cannot lock " + dir.string() + ": " + OsError{code}.text(), code));
}

// The pid the holder wrote, or empty when the file holds none yet.
std::string holder_of(int fd) {
  char text[32] = {};
  const ssize_t n = ::pread(fd, text, sizeof text - 1, 0);
  std::string pid;
  for (ssize_t i = 0; i < n && text[i] >= '0' && text[i] <= '9'; ++i) pid += text[i];
  return pid;
}

// ".<name>.<pid>.<n>.tmp", the name dla::file::open gives a temporary.
bool is_temporary_name(std::string_view name) {
  if (name.size() < 9 || name.front() != '.' || !name.ends_with(".tmp")) return false;
  name.remove_suffix(4);
  for (int field = 0; field < 2; ++field) {
    const std::size_t dot = name.rfind('.');
    if (dot == std::string_view::npos || dot + 1 == name.size()) return false;
    for (char c : name.substr(dot + 1)) {
      if (c < '0' || c > '9') return false;
    }
    name = name.substr(0, dot);
  }
  return name.size() > 1;
}

// Whether process `pid` (of this host's view) has been killed and is still
// on its way out: a SIGKILL pending, as while it finishes an fsync. Such a
// holder lets go of the lock within moments.
bool being_killed(const std::string& pid) {
  if (pid.empty()) return false;
  ssize_t n = 0;
  char text[4096];
  {
    const auto fd = unique_fd::open("/proc/" + pid + "/status", O_RDONLY | O_CLOEXEC);
    if (!fd) return false;
    n = ::read(fd->get(), text, sizeof text - 1);
  }
  if (n <= 0) return false;
  const std::string_view status(text, static_cast<std::size_t>(n));
  for (std::string_view key : {"SigPnd:", "ShdPnd:"}) {
    const std::size_t at = status.find(key);
    if (at == std::string_view::npos) continue;
    std::size_t start = at + key.size();
    while (start < status.size() && (status[start] == ' ' || status[start] == '\t')) ++start;
    std::uint64_t mask = 0;
    std::from_chars(status.data() + start, status.data() + status.size(), mask, 16);
    if ((mask >> (SIGKILL - 1)) & 1) return true;
  }
  return false;
}

}  // namespace

std::size_t remove_stale_temporaries(const folder_lock& lock) {
  std::size_t removed = 0;
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator(lock.path.parent_path(), ec)) {
    if (!is_temporary_name(entry.path().filename().string())) continue;
    if (!entry.is_regular_file(ec)) continue;
    if (std::filesystem::remove(entry.path(), ec)) ++removed;
  }
  return removed;
}

folder_lock::folder_lock(folder_lock&& other) noexcept
    : path(std::move(other.path)), fd(std::move(other.fd)) {}

folder_lock& folder_lock::operator=(folder_lock&& other) noexcept {
  if (this != &other) {
    unlock(*this);
    path = std::move(other.path);
    fd = std::move(other.fd);
  }
  return *this;
}

folder_lock::~folder_lock() {
  unlock(*this);
}

dla::expected<folder_lock> lock_folder(const std::filesystem::path& dir) {
  folder_lock lock;
  lock.path = dir / lock_name;
  // A holder may remove the file between our open and our flock; the lock
  // then sits on a removed file, and the next attempt opens the new one.
  for (int attempt = 0; attempt < 100; ++attempt) {
    auto opened = unique_fd::open(lock.path, O_RDWR | O_CREAT | O_CLOEXEC, 0666);
    if (!opened) return cannot_lock(dir, opened.error().os_code);
    unique_fd fd = std::move(opened).value();
    if (::flock(fd.get(), LOCK_EX | LOCK_NB) != 0) {
      const int code = errno;
      const std::string pid = code == EWOULDBLOCK ? holder_of(fd.get()) : "";
      fd = unique_fd();
      if (code != EWOULDBLOCK) return cannot_lock(dir, code);
      // A holder killed a moment ago may still be finishing a write; wait
      // for it (at most about 30 s) rather than refuse the run that follows.
      if (being_killed(pid) && attempt < 99) {
        ::usleep(300000);
        continue;
      }
      return dla::unexpected(dla::error(dir.string() + " is in use by another run" +
                                            (pid.empty() ? "" : " (pid " + pid + ")") +
                                            "; wait for it to end, or give another folder",
                                        EWOULDBLOCK));
    }
    struct stat held {
    }, named{};
    if (::fstat(fd.get(), &held) != 0 || ::stat(lock.path.c_str(), &named) != 0 ||
        held.st_ino != named.st_ino || held.st_dev != named.st_dev) {
      continue;
    }
    const std::string pid = std::to_string(::getpid()) + "\n";
    if (::ftruncate(fd.get(), 0) != 0 || ::pwrite(fd.get(), pid.data(), pid.size(), 0) < 0) {
      const int code = errno;
      return cannot_lock(dir, code);
    }
    lock.fd = std::move(fd);
    return lock;
  }
  return cannot_lock(dir, EAGAIN);
}

void unlock(folder_lock& lock) noexcept {
  if (!lock.fd) return;
  // Removed while still held, so no other run locks the old file after it.
  ::unlink(lock.path.c_str());
  lock.fd = unique_fd();
}

}  // namespace dla::file
