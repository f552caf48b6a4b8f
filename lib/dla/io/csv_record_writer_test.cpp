// Tests of CsvRecordWriter: the exact bytes of headers and rows, quoting,
// buffering in 8 KiB pieces, and the errors of a file that cannot be created
// or written.
#include "dla/io/csv_record_writer.hpp"

#include <gtest/gtest.h>

#include <array>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include "run_program.hpp"

namespace dla::io {
namespace {

// Two small integers make the shortest row these tests use: "0,0\n" is 4 bytes, which the buffer
// tests rely on when they count bytes.
struct Point {
  std::int32_t x = 0;
  std::int32_t y = 0;
  static constexpr std::array<std::string_view, 2> field_names() { return {"x", "y"}; }
  std::array<FieldValue, 2> field_values() const { return {x, y}; }
};
static_assert(CsvRecord<Point>);

// Pairs a floating-point field with an unsigned 64-bit one, so that both number formats are
// checked in one row.
struct Measurement {
  double w = 0.0;
  std::uint64_t n_occupied = 0;
  static constexpr std::array<std::string_view, 2> field_names() { return {"w", "n_occupied"}; }
  std::array<FieldValue, 2> field_values() const { return {w, n_occupied}; }
};

// A record whose values are chosen per row, to write text and rows of any length.
struct FreeRow {
  // May hold any number of values while the header stays the single name "v", so a row of three
  // values disagrees with the one-field header.
  std::vector<FieldValue> values;
  static constexpr std::array<std::string_view, 1> field_names() { return {"v"}; }
  // Returned by reference, unlike the arrays of the other records; the writer's loop takes either,
  // and the record outlives the loop.
  const std::vector<FieldValue>& field_values() const { return values; }
};

// A record type without field names: no header row at all.
struct Nameless {
  std::int32_t value = 0;
  // With no names, write_header() puts no byte and leaves the state at NotWritten, so the next row
  // goes straight to its values.
  static constexpr std::array<std::string_view, 0> field_names() { return {}; }
  std::array<FieldValue, 1> field_values() const { return {value}; }
};

static_assert(!CsvRecord<int>);

// Binary mode keeps CR and LF as they are on disk. An empty file and one that cannot be opened
// both give "", so a comparison with "" does not tell them apart.
std::string slurp(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

// GoogleTest builds a new fixture for each test, so no test sees the files of another.
class WriterTest : public ::testing::Test {
 protected:
  CsvRecordWriter create(const std::filesystem::path& path) {
    auto created = CsvRecordWriter::create(path);
    if (!created) {
      ADD_FAILURE() << "create failed: " << created.error().message;
      // There is no writer to return here, and the ASSERT macros cannot be used in a function that
      // returns a value, so the whole test program stops.
      std::abort();
    }
    // A writer can be moved but not copied, so it has to be moved out of the local result.
    return std::move(created).value();
  }

  // Writes the records with a fresh writer, flushes, and returns the file's bytes.
  template <typename R>
  std::string write_all(const std::vector<R>& records) {
    // The name is the same on every call; create() truncates the file, so a second call within one
    // test starts from nothing.
    const auto path = dir_ / "out.csv";
    {
      CsvRecordWriter writer = create(path);
      for (const R& record : records) {
        auto written = writer.write_record(record);
        EXPECT_TRUE(written) << (written ? "" : written.error().message);
      }
      // Checked here because the destructor would ignore a failed write.
      EXPECT_TRUE(writer.flush());
    }
    return slurp(path);
  }

  const testsupport::TempDir dir_;
};

TEST_F(WriterTest, WritesHeaderThenRows) {
  EXPECT_EQ(write_all(std::vector<Point>{{0, 0}, {-12, 7}}), "x,y\n0,0\n-12,7\n");
  // Covers a whole double that keeps its ".0", the largest 64-bit value (2^64 - 1) and a small
  // number in exponent form.
  EXPECT_EQ(write_all(std::vector<Measurement>{
                {0.5, 3}, {4.0, std::numeric_limits<std::uint64_t>::max()}, {1e-6, 0}}),
            "w,n_occupied\n0.5,3\n4.0,18446744073709551615\n1e-6,0\n");
  // The lowest int32 has no positive counterpart, so formatting it by negating first would
  // overflow.
  EXPECT_EQ(write_all(std::vector<Point>{{std::numeric_limits<std::int32_t>::min(), 0}}),
            "x,y\n-2147483648,0\n");
}

TEST_F(WriterTest, HeaderOnlyOnceAcrossBufferRefills) {
  std::vector<Point> points;
  std::string expected = "x,y\n";
  // The header and these rows come to 52783 bytes, which is six full buffers of 8192 and 3631
  // bytes more.
  for (int i = 0; i < 5000; ++i) {
    points.push_back({i, -i});
    expected += std::to_string(i) + "," + std::to_string(-i) + "\n";
  }
  EXPECT_EQ(write_all(points), expected);
}

TEST_F(WriterTest, NoRecordTruncatesExistingFileToEmpty) {
  const auto path = dir_ / "out.csv";
  { std::ofstream(path) << "old content that must go\n"; }
  {
    CsvRecordWriter writer = create(path);
    // The header is written by the first write_record(), so flushing without one leaves the file
    // empty.
    EXPECT_TRUE(writer.flush());
  }
  EXPECT_EQ(slurp(path), "");
}

TEST_F(WriterTest, ExistingFileIsReplaced) {
  // Must be the path write_all() uses. The old text is longer than the new, so a missing
  // truncation would leave its tail behind.
  const auto path = dir_ / "out.csv";
  { std::ofstream(path) << "a much longer old content than the new one\n"; }
  EXPECT_EQ(write_all(std::vector<Point>{{1, 2}}), "x,y\n1,2\n");
}

TEST_F(WriterTest, QuotesOnlyWhereNeeded) {
  struct Case {
    std::string_view field;
    std::string_view written;
  };
  const std::vector<Case> cases = {
      {"plain", "plain"},
      {"a,b", "\"a,b\""},
      {"say \"hi\"", "\"say \"\"hi\"\"\""},
      {"\"", "\"\"\"\""},
      {"line\nfeed", "\"line\nfeed\""},
      {"carriage\rreturn", "\"carriage\rreturn\""},
      {"   ", "   "},
      {"\ttab", "\ttab"},
      {"gr\xC3\xBC\xC3\x9F", "gr\xC3\xBC\xC3\x9F"},
      {" padded ", " padded "},
      {"", "\"\""},  // the only field of its row
  };
  for (const Case& c : cases) {
    // The outer braces make the list of rows, the next pair the record and the innermost its
    // values.
    EXPECT_EQ(write_all(std::vector<FreeRow>{{{c.field}}}), "v\n" + std::string(c.written) + "\n")
        << "field [" << c.field << "]";
  }
}

TEST_F(WriterTest, EmptyFieldsBesideOthersAreWrittenAsNothing) {
  struct Pair {
    std::string_view a, b;
    static constexpr std::array<std::string_view, 2> field_names() { return {"a", "b"}; }
    std::array<FieldValue, 2> field_values() const { return {a, b}; }
  };
  // Two empty fields still leave a comma, so the row is not a blank line and needs no quotes,
  // unlike a lone empty field.
  EXPECT_EQ(write_all(std::vector<Pair>{{"", ""}, {"a", ""}, {"", "b"}}), "a,b\n,\na,\n,b\n");
}

TEST_F(WriterTest, UnequalLengthsIsAnError) {
  const auto path = dir_ / "out.csv";
  CsvRecordWriter writer = create(path);
  ASSERT_TRUE(writer.write_record(FreeRow{{std::int32_t{1}}}));
  // The header and the first row both have one field; this row's three are counted against that.
  auto written = writer.write_record(FreeRow{{std::int32_t{1}, std::int32_t{2}, std::int32_t{3}}});
  ASSERT_FALSE(written);
  EXPECT_EQ(written.error().os_code, 0);  // not an OS error
  EXPECT_EQ(written.error().message,
            "found record with 3 fields, but the previous record has 1 fields");
}

TEST_F(WriterTest, WithoutFieldNamesTheFirstRowSetsTheCount) {
  EXPECT_EQ(write_all(std::vector<Nameless>{{5}, {-6}}), "5\n-6\n");
}

// The file sees the buffer only when it is full and another byte follows.
TEST_F(WriterTest, BufferGoesToTheFileInWholePieces) {
  const auto path = dir_ / "out.csv";
  CsvRecordWriter writer = create(path);
  // "x,y\n" and 2047 rows of "0,0\n" fill the 8192 bytes exactly.
  for (int i = 0; i < 2047; ++i) ASSERT_TRUE(writer.write_record(Point{0, 0}));
  // The buffer is exactly full, yet nothing has been handed over.
  EXPECT_EQ(std::filesystem::file_size(path), 0u);
  // The first byte of this row finds no room and pushes the 8192 bytes out; its own four bytes
  // stay buffered until the flush.
  ASSERT_TRUE(writer.write_record(Point{1, 1}));
  EXPECT_EQ(std::filesystem::file_size(path), CsvRecordWriter::kBufferSize);
  std::string expected = "x,y\n";
  for (int i = 0; i < 2047; ++i) expected += "0,0\n";
  EXPECT_EQ(slurp(path), expected);
  ASSERT_TRUE(writer.flush());
  EXPECT_EQ(slurp(path), expected + "1,1\n");
}

TEST_F(WriterTest, FieldLongerThanTheBufferContinuesInIt) {
  // 24593 bytes, three buffers and 17 more. The comma forces quoting, and the double quote at 9000
  // lies past the first buffer, so doubling must also work after a refill.
  std::string big(3 * CsvRecordWriter::kBufferSize + 17, 'a');
  big[5000] = ',';
  big[9000] = '"';
  // The first part ends with the double quote itself, so the added one directly follows it.
  const std::string quoted = big.substr(0, 9001) + "\"" + big.substr(9001);
  EXPECT_EQ(write_all(std::vector<FreeRow>{{{std::string_view(big)}}, {{std::int32_t{7}}}}),
            "v\n\"" + quoted + "\"\n7\n");
}

TEST_F(WriterTest, DiscardingTheWriterWritesOutTheBuffer) {
  const auto path = dir_ / "out.csv";
  {
    CsvRecordWriter writer = create(path);
    ASSERT_TRUE(writer.write_record(Point{3, 4}));
    // Still empty, so the bytes read after the scope can only come from the destructor.
    EXPECT_EQ(std::filesystem::file_size(path), 0u);
  }
  EXPECT_EQ(slurp(path), "x,y\n3,4\n");
}

TEST_F(WriterTest, MoveAssignmentFinishesTheOldFile) {
  const auto first = dir_ / "first.csv";
  const auto second = dir_ / "second.csv";
  CsvRecordWriter writer = create(first);
  ASSERT_TRUE(writer.write_record(Point{1, 2}));
  // The second file is opened before the assignment finishes the first. The header state moves
  // along with the new writer, so the second file gets its own header.
  writer = create(second);
  EXPECT_EQ(slurp(first), "x,y\n1,2\n");
  ASSERT_TRUE(writer.write_record(Point{3, 4}));
  ASSERT_TRUE(writer.flush());
  EXPECT_EQ(slurp(second), "x,y\n3,4\n");
}

TEST_F(WriterTest, CreateFailuresCarryTheOsError) {
  struct Case {
    std::filesystem::path path;
    int code;
    std::string_view kind;
  };
  const std::vector<Case> cases = {
      {dir_ / "missing" / "out.csv", ENOENT, "NotFound"},
      {dir_.path(), EISDIR, "IsADirectory"},
  };
  for (const Case& c : cases) {
    auto created = CsvRecordWriter::create(c.path);
    ASSERT_FALSE(created) << c.path;
    const dla::error& error = created.error();
    EXPECT_EQ(error.os_code, c.code);
    EXPECT_EQ(file::OsError{error.os_code}.kind(), c.kind);
    EXPECT_EQ(error.message, file::OsError{c.code}.describe());
  }
  // create() does not make missing parent directories.
  EXPECT_FALSE(std::filesystem::exists(dir_ / "missing"));
  EXPECT_EQ(CsvRecordWriter::create(dir_ / "missing" / "out.csv").error().message,
            "No such file or directory (os error 2, kind NotFound)");
}

// Linux lets /dev/full be opened, but each write to it fails with ENOSPC, which gives a write
// error without filling a disk.
class FullDeviceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!std::filesystem::exists("/dev/full")) GTEST_SKIP() << "/dev/full is not available";
  }
};

TEST_F(FullDeviceTest, FlushReportsTheWriteError) {
  auto created = CsvRecordWriter::create("/dev/full");
  ASSERT_TRUE(created);
  auto& writer = created.value();
  ASSERT_TRUE(writer.write_record(Point{1, 2}));  // still in the buffer
  auto flushed = writer.flush();
  ASSERT_FALSE(flushed);
  EXPECT_EQ(flushed.error().os_code, ENOSPC);
  EXPECT_EQ(flushed.error().message, "No space left on device (os error 28, kind StorageFull)");
}

TEST_F(FullDeviceTest, WriteRecordReportsTheErrorWhenTheBufferFills) {
  auto created = CsvRecordWriter::create("/dev/full");
  ASSERT_TRUE(created);
  auto& writer = created.value();
  std::optional<dla::error> error;
  int written = 0;
  // The limit ends the loop should no error come. The header and rows 0 to 1039 take 8184 bytes;
  // "1040,1040\n" needs 10 where 8 are left, so the write fails there and `written` ends at 1041.
  while (!error && written < 10000) {
    // The error is copied out because `result` ends with the if statement.
    if (auto result = writer.write_record(Point{written, written}); !result) error = result.error();
    ++written;
  }
  ASSERT_TRUE(error) << "no error after " << written << " records";
  EXPECT_EQ(error->os_code, ENOSPC);
  EXPECT_LT(written, 2000);  // the first full buffer already fails
}

}  // namespace
}  // namespace dla::io
