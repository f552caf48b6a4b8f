// Descriptors and the words for OS errors: every message that carries an
// errno reads as the system's text with its code and kind; a descriptor is
// closed exactly once; write_all gives every byte or the error with how far
// it got.
#include "dla/file/unique_fd.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "dla/file/os_error.hpp"
#include "dla/file/test_folder.hpp"

namespace {

using dla::file::OsError;
using dla::file::unique_fd;
using FdTest = dla::file::testing::TestFolder;

// The texts `model` and `tools` print after "Failed to write: ".
TEST(OsError, DescribesTheCodeWithTheSystemsTextAndAKind) {
  struct Case {
    int code;
    const char* kind;
    const char* describe;
  };
  const Case cases[] = {
      {ENOENT, "NotFound", "No such file or directory (os error 2, kind NotFound)"},
      {EACCES, "PermissionDenied", "Permission denied (os error 13, kind PermissionDenied)"},
      {ENOSPC, "StorageFull", "No space left on device (os error 28, kind StorageFull)"},
      {EISDIR, "IsADirectory", "Is a directory (os error 21, kind IsADirectory)"},
      {EIO, "Other", "Input/output error (os error 5, kind Other)"},
      {4242, "Uncategorized", "Unknown error 4242 (os error 4242, kind Uncategorized)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    const OsError e{c.code};
    EXPECT_EQ(e.kind(), c.kind);
    EXPECT_EQ(e.describe(), c.describe);
    EXPECT_EQ(e.as_error().message, c.describe);
    EXPECT_EQ(e.as_error().os_code, c.code);
  }
}

bool is_open(int fd) {
  return ::fcntl(fd, F_GETFD) != -1;
}

TEST_F(FdTest, ClosesOnceWhetherClosedEarlyMovedOrLeftToItsScope) {
  put(dir / "f", "x");
  int raw = -1;
  {
    auto fd = unique_fd::open(dir / "f", O_RDONLY | O_CLOEXEC);
    ASSERT_TRUE(fd) << fd.error().message;
    raw = fd->get();
    unique_fd moved = std::move(*fd);
    EXPECT_FALSE(*fd);
    EXPECT_EQ(moved.get(), raw);
    EXPECT_TRUE(is_open(raw));
  }
  EXPECT_FALSE(is_open(raw));

  auto fd = unique_fd::open(dir / "f", O_RDONLY | O_CLOEXEC);
  ASSERT_TRUE(fd);
  raw = fd->get();
  EXPECT_EQ(fd->close(), std::nullopt);
  EXPECT_FALSE(*fd);
  EXPECT_FALSE(is_open(raw));
  EXPECT_EQ(fd->close(), std::nullopt);  // nothing left to close
}

TEST(UniqueFd, AdoptsADescriptorMadeElsewhere) {
  int ends[2];
  ASSERT_EQ(::pipe2(ends, O_CLOEXEC), 0);
  {
    const auto read_end = unique_fd::adopt(ends[0]);
    const auto write_end = unique_fd::adopt(ends[1]);
    EXPECT_EQ(read_end.get(), ends[0]);
    EXPECT_TRUE(is_open(ends[1]));
  }
  EXPECT_FALSE(is_open(ends[0]));
  EXPECT_FALSE(is_open(ends[1]));
  EXPECT_FALSE(unique_fd::adopt(-1));  // a failed call's result holds nothing
}

TEST_F(FdTest, OpenFailuresCarryTheOsError) {
  auto missing = unique_fd::open(dir / "missing", O_RDONLY);
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().os_code, ENOENT);
  EXPECT_EQ(missing.error().message, OsError{ENOENT}.describe());
  put(dir / "taken", "");
  auto exclusive = unique_fd::open(dir / "taken", O_WRONLY | O_CREAT | O_EXCL, 0666);
  ASSERT_FALSE(exclusive);
  EXPECT_EQ(exclusive.error().os_code, EEXIST);
}

TEST_F(FdTest, WriteAllGivesEveryByteOrSaysHowFarItGot) {
  // Larger than a pipe holds, so that the stalled pipe below takes only a
  // part (a regular file takes it in one write).
  std::string bytes(300000, '\0');
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(i * 7 + i / 251);
  {
    auto fd = unique_fd::open(dir / "out", O_WRONLY | O_CREAT | O_CLOEXEC, 0666);
    ASSERT_TRUE(fd);
    std::size_t taken = 1;
    EXPECT_EQ(dla::file::write_all(fd->get(), bytes, taken), std::nullopt);
    EXPECT_EQ(taken, bytes.size());
  }
  EXPECT_EQ(slurp(dir / "out"), bytes);

  auto full = unique_fd::open("/dev/full", O_WRONLY | O_CLOEXEC);
  ASSERT_TRUE(full);
  std::size_t taken = 1;
  const auto failed = dla::file::write_all(full->get(), bytes, taken);
  ASSERT_TRUE(failed);
  EXPECT_EQ(failed->code, ENOSPC);
  EXPECT_EQ(taken, 0u);

  // A pipe nobody reads takes what fits, then refuses: `taken` is that part.
  int ends[2];
  ASSERT_EQ(::pipe2(ends, O_CLOEXEC | O_NONBLOCK), 0);
  const std::size_t fits = static_cast<std::size_t>(::fcntl(ends[1], F_GETPIPE_SZ));
  const auto stalled = dla::file::write_all(ends[1], bytes, taken);
  ::close(ends[0]);
  ::close(ends[1]);
  ASSERT_TRUE(stalled);
  EXPECT_EQ(stalled->code, EAGAIN);
  EXPECT_EQ(taken, fits);
}

}  // namespace
