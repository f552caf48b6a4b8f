// input_file: reads with EINTR retried, in pieces of kFilePieceSize; read_start over it.
#include "dla/file/input_file.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <memory>

#include "dla/file/os_error.hpp"

namespace dla::file {

expected<input_file> input_file::open(const std::filesystem::path& path) {
  auto fd = unique_fd::open(path, O_RDONLY | O_CLOEXEC);
  if (!fd) return unexpected(std::move(fd).error());
  return input_file(std::move(fd).value());
}

expected<void> input_file::feed(const std::function<bool(std::string_view)>& feed) {
  // Left uninitialised because only the n bytes just read are ever shown. The next read overwrites
  // them, so a reader must copy what it wants to keep.
  const auto piece = std::make_unique_for_overwrite<char[]>(kFilePieceSize);
  for (;;) {
    const ssize_t n = ::read(fd_.get(), piece.get(), kFilePieceSize);
    if (n < 0) {
      if (errno == EINTR) continue;
      return unexpected(OsError::last().as_error());
    }
    // End of file is tested first, so the reader never gets an empty piece.
    if (n == 0 || !feed(std::string_view(piece.get(), static_cast<std::size_t>(n)))) return {};
  }
}

expected<std::string> read_start(const std::filesystem::path& path, std::size_t limit) {
  auto file = input_file::open(path);
  if (!file) return unexpected(std::move(file).error());
  std::string bytes;
  auto read = file->feed([&](std::string_view piece) {
    // The subtraction cannot wrap, since feeding stops once `limit` is reached. With limit 65537
    // the first piece gives 65536 bytes and the next at least one, of which one is kept.
    bytes.append(piece.substr(0, limit - bytes.size()));
    return bytes.size() < limit;
  });
  if (!read) return unexpected(std::move(read).error());
  return bytes;
}

}  // namespace dla::file
