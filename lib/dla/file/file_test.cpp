// Result files appear whole under their real name or not at all, and no
// temporary is left behind whichever way a write ends.
#include "dla/file/file.hpp"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Each test runs in its own fresh folder, so names() can be compared with the exact list of files
// a test should leave. The helpers use plain streams instead of dla::file, which keeps the checks
// independent of the code they test.
struct FileTest : ::testing::Test {
  fs::path dir;
  void SetUp() override {
    // mkdtemp writes the real name over the X's in place, so it needs a mutable string, and `dir`
    // can be taken from it only after the call.
    std::string tmpl = (fs::temp_directory_path() / "dla-file-XXXXXX").string();
    ASSERT_NE(::mkdtemp(tmpl.data()), nullptr);
    dir = tmpl;
  }
  void TearDown() override { fs::remove_all(dir); }

  // A file that cannot be opened reads as "", the same as an empty one, so tests need names() to
  // show that a file exists.
  static std::string slurp(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
  }
  static void put(const fs::path& p, const std::string& text) {
    // The unnamed stream closes at the end of the statement, so the bytes are in the file before
    // the caller goes on.
    std::ofstream(p, std::ios::binary) << text;
  }
  // Everything in the folder, so a stray temporary shows up.
  std::vector<std::string> names() const {
    std::vector<std::string> out;
    for (const auto& e : fs::directory_iterator(dir)) out.push_back(e.path().filename().string());
    // directory_iterator gives no set order; sorting lets callers compare with a list written
    // alphabetically.
    std::sort(out.begin(), out.end());
    return out;
  }
};

TEST_F(FileTest, WritesNewAndReplacesOldFilesLeavingNoTemporary) {
  struct Case {
    const char* name;
    const char* old_content;  // nullptr: no file before
    std::string bytes;
  };
  // The binary case passes its length, 5, because its first byte is a NUL and would otherwise end
  // the string at once.
  const Case cases[] = {
      {"new", nullptr, "hello\n"},
      {"replaced", "a much longer old content that must not survive", "short"},
      {"emptied", "old", ""},
      {"binary", nullptr, std::string("\0\x01\xff\n\r", 5)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::path target = dir / c.name;
    if (c.old_content) put(target, c.old_content);
    auto done = dla::file::write_whole_file(target, c.bytes);
    ASSERT_TRUE(done) << done.error().message;
    EXPECT_EQ(slurp(target), c.bytes);
  }
  EXPECT_EQ(names(), (std::vector<std::string>{"binary", "emptied", "new", "replaced"}));
}

TEST_F(FileTest, NewFileGetsOrdinaryPermissions) {
  // The umask belongs to the whole process. Fixing it at 022 makes the result predictable (0666
  // less 022 is 0644), and it is put back before an assertion can return early.
  mode_t mask = ::umask(022);
  auto done = dla::file::write_whole_file(dir / "out", "x");
  ::umask(mask);
  ASSERT_TRUE(done);
  struct stat st {};
  ASSERT_EQ(::stat((dir / "out").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0644u);
}

TEST_F(FileTest, UnwritableTargetsAreErrorsNamingTheFileAndLeaveNothing) {
  fs::create_directory(dir / "folder");
  put(dir / "folder" / "inside", "kept");
  struct Case {
    const char* name;
    fs::path target;
    int os_code;
  };
  // The cases fail at different steps: the missing folder when the temporary is created, the
  // folder target only at the rename, after the bytes were written, and the trailing slash before
  // any file is made, since its filename is empty.
  const Case cases[] = {
      {"missing folder", dir / "no-such" / "out.png", ENOENT},
      {"target is a folder", dir / "folder", EISDIR},
      {"path ends in a slash", dir / "folder" / "", EISDIR},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto done = dla::file::write_whole_file(c.target, "bytes");
    ASSERT_FALSE(done);
    EXPECT_EQ(done.error().os_code, c.os_code);
    EXPECT_NE(done.error().message.find(c.target.string()), std::string::npos)
        << done.error().message;
  }
  EXPECT_EQ(names(), std::vector<std::string>{"folder"});
  EXPECT_EQ(slurp(dir / "folder" / "inside"), "kept");
}

// A write that fails midway (here the file-size limit, as a full disk would)
// leaves the old file exactly as it was.
TEST_F(FileTest, FailedWriteKeepsTheOldFile) {
  fs::path target = dir / "result.csv";
  put(target, "old result\n");
  // Passing the file-size limit raises SIGXFSZ, which by default ends the process; ignored, it
  // lets write fail with EFBIG instead.
  auto old_handler = std::signal(SIGXFSZ, SIG_IGN);
  rlimit old_limit{};
  ::getrlimit(RLIMIT_FSIZE, &old_limit);
  rlimit small = old_limit;
  // Only the soft limit is lowered, so the old value can be restored without privileges. The
  // 100000 bytes written below run well past 4096.
  small.rlim_cur = 4096;
  ::setrlimit(RLIMIT_FSIZE, &small);
  auto done = dla::file::write_whole_file(target, std::string(100000, 'x'));
  ::setrlimit(RLIMIT_FSIZE, &old_limit);
  std::signal(SIGXFSZ, old_handler);

  ASSERT_FALSE(done);
  EXPECT_EQ(done.error().os_code, EFBIG);
  EXPECT_EQ(slurp(target), "old result\n");
  EXPECT_EQ(names(), std::vector<std::string>{"result.csv"});
}

// The form for writers that open the file by name themselves.
TEST_F(FileTest, PendingFileCommitsWhatWasWrittenThroughItsPath) {
  fs::path target = dir / "plot.svg";
  put(target, "old");
  auto pending = dla::file::open(target);
  ASSERT_TRUE(pending) << pending.error().message;
  EXPECT_EQ(pending->temporary.parent_path(), dir);
  EXPECT_EQ(slurp(target), "old");

  // "wb" truncates the existing temporary but keeps the same file, so the descriptor in `pending`
  // still refers to it and commit flushes and renames these bytes.
  std::FILE* f = std::fopen(pending->temporary.c_str(), "wb");
  ASSERT_NE(f, nullptr);
  std::fputs("<svg/>", f);
  // Closing empties the stdio buffer; without it the text could still be in memory when commit
  // renames the file.
  std::fclose(f);
  EXPECT_EQ(slurp(target), "old");  // nothing visible before the commit

  auto done = dla::file::commit(*pending);
  ASSERT_TRUE(done) << done.error().message;
  EXPECT_EQ(slurp(target), "<svg/>");
  EXPECT_EQ(pending->fd.get(), -1);
  EXPECT_EQ(names(), std::vector<std::string>{"plot.svg"});
}

TEST_F(FileTest, DiscardedOrAbandonedFilesLeaveTheTargetUntouched) {
  fs::path target = dir / "image.png";
  put(target, "old");
  {
    auto pending = dla::file::open(target);
    ASSERT_TRUE(pending);
    ASSERT_TRUE(dla::file::write(*pending, "half a pic"));
    dla::file::discard(*pending);
    dla::file::discard(*pending);  // a second discard is harmless
    // The discard emptied the descriptor, so commit stops with EBADF before it reaches the rename.
    EXPECT_FALSE(dla::file::commit(*pending));
  }
  {
    auto pending = dla::file::open(target);
    ASSERT_TRUE(pending);
    ASSERT_TRUE(dla::file::write(*pending, "abandoned by an early return"));
    // At the end of the block `moved` removes the temporary, while the destructor of `pending`
    // finds an empty descriptor and does nothing.
    dla::file::pending_file moved = std::move(*pending);  // ownership moves with it
    EXPECT_EQ(pending->fd.get(), -1);
  }
  EXPECT_EQ(slurp(target), "old");
  EXPECT_EQ(names(), std::vector<std::string>{"image.png"});
}

}  // namespace
