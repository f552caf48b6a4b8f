// The file loop hands a file over in order, in pieces of at most
// kFilePieceSize, stops when the reader has enough, and reports the OS error
// of an open or a read that fails.
#include "dla/file/input_file.hpp"

#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <vector>

#include "dla/file/os_error.hpp"
#include "dla/file/test_folder.hpp"

namespace {

using dla::file::input_file;
using dla::file::kFilePieceSize;
using InputFileTest = dla::file::testing::TestFolder;

TEST_F(InputFileTest, FeedsTheWholeFileInOrderInBoundedPieces) {
  // The sizes cover no piece at all, a tiny one, exactly one full piece, and several with a
  // remainder of 17.
  for (const std::size_t size :
       {std::size_t{0}, std::size_t{1}, kFilePieceSize, 3 * kFilePieceSize + 17}) {
    SCOPED_TRACE(size);
    std::string bytes(size, '\0');
    // Neighbouring bytes differ by 16 or 17 modulo 256 (0, 16, 32, 49), so a lost or repeated byte
    // shows in the comparison.
    for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>((i * 131) >> 3);
    put(dir / "in", bytes);
    auto file = input_file::open(dir / "in");
    ASSERT_TRUE(file) << file.error().message;
    std::string got;
    std::size_t pieces = 0;
    auto fed = file->feed([&](std::string_view piece) {
      EXPECT_FALSE(piece.empty());
      EXPECT_LE(piece.size(), kFilePieceSize);
      got += piece;
      ++pieces;
      return true;
    });
    ASSERT_TRUE(fed);
    EXPECT_EQ(got, bytes);
    // The size divided by the piece size, rounded up: 0 for the empty file, 4 for the largest. It
    // is only a lower bound because a read may return less than it was asked for.
    EXPECT_GE(pieces, (size + kFilePieceSize - 1) / kFilePieceSize);
  }
}

TEST_F(InputFileTest, StopsWhenTheReaderSaysSo) {
  // With four pieces' worth of data, a single call proves that the false return ended the loop,
  // not the end of the file.
  put(dir / "in", std::string(4 * kFilePieceSize, 'a'));
  auto file = input_file::open(dir / "in");
  ASSERT_TRUE(file);
  int calls = 0;
  auto fed = file->feed([&](std::string_view) {
    ++calls;
    return false;
  });
  // Stopping early counts as success, not as an error.
  EXPECT_TRUE(fed);
  EXPECT_EQ(calls, 1);
}

TEST_F(InputFileTest, OpenAndReadFailuresCarryTheOsError) {
  auto missing = input_file::open(dir / "missing");
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().os_code, ENOENT);
  EXPECT_EQ(missing.error().message, dla::file::OsError{ENOENT}.describe());

  // A folder opens read-only; reading it is what fails.
  auto folder = input_file::open(dir);
  ASSERT_TRUE(folder);
  bool called = false;
  // The lambda would set `called` and ask for more; that it stays false shows the read failed
  // before anything was fed.
  auto fed = folder->feed([&](std::string_view) { return called = true; });
  ASSERT_FALSE(fed);
  EXPECT_EQ(fed.error().os_code, EISDIR);
  EXPECT_EQ(fed.error().message, dla::file::OsError{EISDIR}.describe());
  EXPECT_FALSE(called);
}

TEST_F(InputFileTest, ReadStartGivesTheHeadOrTheWholeFileOrTheError) {
  // The file is 65544 bytes, just over one piece, so the limits below fall inside the first piece,
  // one byte into the second, at the end and beyond it.
  const std::string bytes = std::string(kFilePieceSize + 5, 'x') + "end";
  put(dir / "in", bytes);
  struct Case {
    std::size_t limit;
    std::size_t size;
  };
  const Case cases[] = {{0, 0},
                        {8, 8},
                        {kFilePieceSize + 1, kFilePieceSize + 1},
                        {bytes.size(), bytes.size()},
                        {bytes.size() + 100, bytes.size()}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.limit);
    auto head = dla::file::read_start(dir / "in", c.limit);
    ASSERT_TRUE(head) << head.error().message;
    EXPECT_EQ(*head, bytes.substr(0, c.size));
  }
  EXPECT_EQ(dla::file::read_start(dir / "in").value(), bytes);

  EXPECT_EQ(dla::file::read_start(dir / "missing").error().os_code, ENOENT);
  // Here the open succeeds and the read fails, so the error has to pass from feed through
  // read_start.
  EXPECT_EQ(dla::file::read_start(dir, 8).error().os_code, EISDIR);
}

}  // namespace
