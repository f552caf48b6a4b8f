// The one loop that feeds a file to a streaming reader: the file is opened
// read-only and read in pieces of 64 KiB, each handed to the reader as it
// arrives, so that memory follows what the reader keeps, not the file. A call
// interrupted by a signal (EINTR) is retried, both the open and every read.
// The positions CSV reader, the JSON history reader, the run's file records,
// the sweep's own files and the readers of whole files (read_start: both
// kinds of checkpoint, off-lattice positions, the harmonic table, the head
// `dla` reads to tell an input's kind) all read through it.
#pragma once

#include <cstddef>
#include <filesystem>
#include <functional>
#include <limits>
#include <string>
#include <string_view>
#include <utility>

#include "dla/error/expected.hpp"
#include "dla/file/unique_fd.hpp"

namespace dla::file {

// Size of the pieces a file is read in.
inline constexpr std::size_t kFilePieceSize = std::size_t{1} << 16;

// A file open for reading, closed when the value goes.
class input_file {
 public:
  // The file at `path`, or the OS error that kept it from opening.
  static expected<input_file> open(const std::filesystem::path& path);

  // Reads the rest of the file, handing each piece to `feed` in order, until
  // the file ends or `feed` returns false. The error is the OS error of a read
  // that failed; what was fed before it stays fed.
  expected<void> feed(const std::function<bool(std::string_view)>& feed);

 private:
  explicit input_file(unique_fd fd) : fd_(std::move(fd)) {}
  unique_fd fd_;
};

// The first `limit` bytes of the file at `path` (all of it by default, fewer
// when it is shorter): for a look at a file's head, or a small file read
// whole. The error is the OS error of the open or of a read that failed.
expected<std::string> read_start(const std::filesystem::path& path,
                                 std::size_t limit = std::numeric_limits<std::size_t>::max());

}  // namespace dla::file
