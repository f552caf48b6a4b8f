// Whole-or-nothing result files: temporary beside the target, fsync, rename.
#include "dla/file/file.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <string>
#include <utility>

#include "dla/file/os_error.hpp"

namespace dla::file {
namespace {

dla::unexpected<dla::error> os_failure(const std::string& what, const std::filesystem::path& target,
                                       int code) {
  return dla::unexpected(
      dla::error("cannot " + what + " '" + target.string() + "': " + OsError{code}.text(), code));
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
      fd(std::move(other.fd)) {}

pending_file& pending_file::operator=(pending_file&& other) noexcept {
  if (this != &other) {
    discard(*this);
    target = std::move(other.target);
    temporary = std::move(other.temporary);
    fd = std::move(other.fd);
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
    auto fd = unique_fd::open(file.temporary, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd) {
      file.fd = std::move(fd).value();
      return file;
    }
    if (fd.error().os_code != EEXIST) return os_failure("write", target, fd.error().os_code);
  }
  return os_failure("write", target, EEXIST);
}

dla::expected<void> write(pending_file& file, std::string_view bytes) {
  if (!file.fd) return os_failure("write", file.target, EBADF);
  std::size_t taken = 0;
  if (auto failed = write_all(file.fd.get(), bytes, taken)) {
    return os_failure("write", file.target, failed->code);
  }
  return {};
}

dla::expected<void> commit(pending_file& file) {
  if (!file.fd) return os_failure("write", file.target, EBADF);
  if (::fsync(file.fd.get()) != 0) {
    int code = errno;
    discard(file);
    return os_failure("write", file.target, code);
  }
  if (auto failed = file.fd.close()) {
    ::unlink(file.temporary.c_str());
    return os_failure("write", file.target, failed->code);
  }
  if (::rename(file.temporary.c_str(), file.target.c_str()) != 0) {
    int code = errno;
    ::unlink(file.temporary.c_str());
    return os_failure("write", file.target, code);
  }
  // The file is in place; a folder that cannot be opened or synced (some file
  // systems refuse fsync on folders) only weakens the crash guarantee.
  if (auto dir = unique_fd::open(folder_of(file.target), O_RDONLY | O_DIRECTORY | O_CLOEXEC)) {
    ::fsync(dir->get());
  }
  return {};
}

void discard(pending_file& file) noexcept {
  if (!file.fd) return;
  file.fd = unique_fd();
  ::unlink(file.temporary.c_str());
}

dla::expected<void> write_whole_file(const std::filesystem::path& target, std::string_view bytes) {
  auto file = open(target);
  if (!file) return dla::unexpected(std::move(file).error());
  if (auto written = write(*file, bytes); !written) return written;
  return commit(*file);
}

}  // namespace dla::file
