// A run's record of its files: each file's length and CRC-32 read back as
// written, and a file measured only while it still is the one recorded.
#include "dla/file/run_record.hpp"

#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <vector>

#include "dla/file/test_folder.hpp"

namespace {

namespace fs = std::filesystem;
using dla::file::file_record;
using dla::file::recorded;
using RunRecordTest = dla::file::testing::TestFolder;

TEST_F(RunRecordTest, RecordsTheLengthAndTheStandardCrc32) {
  // The CRC-32 check value of the nine digits.
  put(dir / "digits", "123456789");
  auto r = dla::file::record_of(dir / "digits");
  ASSERT_TRUE(r) << r.error().message;
  EXPECT_EQ(r->name, "digits");
  EXPECT_EQ(r->bytes, 9u);
  EXPECT_EQ(r->crc32, 0xcbf43926u);

  // No bytes give a CRC-32 of 0, so length 0 with checksum 0 is the true record of an empty file
  // and not a sign that measuring failed.
  put(dir / "empty", "");
  auto e = dla::file::record_of(dir / "empty");
  ASSERT_TRUE(e);
  EXPECT_EQ(e->bytes, 0u);
  EXPECT_EQ(e->crc32, 0u);
}

TEST_F(RunRecordTest, UnreadableFilesAreErrorsNamingThem) {
  struct Case {
    fs::path path;
    int code;
    const char* text;
  };
  // A missing path fails at the open, whereas Linux lets a folder be opened for reading and
  // refuses the read with EISDIR, so the two cases reach different system calls.
  const Case cases[] = {
      {dir / "missing", ENOENT, "No such file or directory"},
      {dir, EISDIR, "Is a directory"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    auto r = dla::file::record_of(c.path);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().os_code, c.code);
    EXPECT_EQ(r.error().message, "cannot read " + c.path.string() + ": " + c.text);
  }
}

TEST(RunRecords, RenderedRecordsParseBack) {
  // The values sit at the edges of the format: 0x0badf00d needs its leading zero to fill eight hex
  // digits, 0xffffffff is the largest checksum, and the second file is empty.
  const std::vector<file_record> files = {{"positions.csv", 19599, 0x0badf00d},
                                          {"boxcount.csv", 0, 0},
                                          {"dimension.json", 1u << 20, 0xffffffff}};
  // render_records gives the member alone, so the braces are added here, with another member in
  // front that the parser has to get past.
  const std::string json =
      "{\n  \"particles\": 3,\n  " + dla::file::render_records(files) + "\n}\n";
  auto back = dla::file::parse_records(json);
  ASSERT_TRUE(back);
  ASSERT_EQ(back->size(), files.size());
  for (std::size_t i = 0; i < files.size(); ++i) {
    EXPECT_EQ((*back)[i].name, files[i].name);
    EXPECT_EQ((*back)[i].bytes, files[i].bytes);
    EXPECT_EQ((*back)[i].crc32, files[i].crc32);
  }
  // An empty member is a record that names no files, which differs from nullopt, the answer for no
  // member at all.
  EXPECT_EQ(dla::file::parse_records("{\"files\": {}}")->size(), 0u);
  EXPECT_FALSE(dla::file::parse_records("{\"particles\": 3}"));
  // One entry without its crc32 makes the whole member unreadable, not just that entry.
  EXPECT_FALSE(dla::file::parse_records("{\"files\": {\"a\": {\"bytes\": 1}}}"));
}

TEST_F(RunRecordTest, AFileCountsOnlyWhileItIsTheOneRecorded) {
  put(dir / "kept.csv", "1,2\n");
  put(dir / "changed.csv", "3,4\n");
  // Both records are taken before changed.csv is rewritten below, so files keeps the checksum of
  // its old bytes.
  auto kept = dla::file::record_of(dir / "kept.csv");
  auto changed = dla::file::record_of(dir / "changed.csv");
  ASSERT_TRUE(kept && changed);
  const std::vector<file_record> files = {*kept, *changed};

  // Without a run.json a file is a plain file.
  EXPECT_EQ(dla::file::check_recorded(dir / "kept.csv").value(), recorded::no_record);
  // A run.json that is a folder, or one without records, is no record either.
  fs::create_directory(dir / "run.json");
  EXPECT_EQ(dla::file::check_recorded(dir / "kept.csv").value(), recorded::no_record);
  // The folder has to go first: an ofstream cannot open a folder for writing, and put reports no
  // failure.
  fs::remove(dir / "run.json");
  put(dir / "run.json", "{\"particles\": 3}\n");
  EXPECT_EQ(dla::file::check_recorded(dir / "kept.csv").value(), recorded::no_record);

  put(dir / "run.json", "{\n  " + dla::file::render_records(files) + "\n}\n");
  put(dir / "changed.csv", "3,5\n");  // same length, other bytes
  put(dir / "stray.csv", "5,6\n");
  EXPECT_EQ(dla::file::check_recorded(dir / "kept.csv").value(), recorded::matches);
  // run.json matches although its list does not name it: it cannot hold its own checksum, and the
  // rule for unlisted files would otherwise refuse it.
  EXPECT_EQ(dla::file::check_recorded(dir / "run.json").value(), recorded::matches);
  const std::string record = (dir / "run.json").string();
  auto c = dla::file::check_recorded(dir / "changed.csv");
  ASSERT_FALSE(c);
  EXPECT_EQ(c.error().message, (dir / "changed.csv").string() +
                                   " is not the file its run recorded in " + record +
                                   " (changed or left by another run)");
  auto s = dla::file::check_recorded(dir / "stray.csv");
  ASSERT_FALSE(s);
  EXPECT_EQ(s.error().message, (dir / "stray.csv").string() +
                                   " is not among the files its run recorded in " + record +
                                   " (left by another run)");
}

}  // namespace
