/*
 * Writes two small records through CsvRecordWriter and compares the resulting file byte for byte
 * with the expected header and rows. Point supplies the column names and values, and the fixture
 * supplies a fresh folder that is removed afterwards. The writer is flushed and leaves its scope
 * before the file is read back.
 */
#include "csvrecord/csv_record_writer.hpp"

#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include <unistd.h>

namespace csvrecord {
namespace {

struct Point {
  std::int32_t x = 0;
  std::int32_t y = 0;
  static constexpr std::array<std::string_view, 2> field_names() { return {"x", "y"}; }
  // Same order as field_names(), since values are matched to columns by position.
  std::array<FieldValue, 2> field_values() const { return {x, y}; }
};
static_assert(CsvRecord<Point>);

std::string slurp(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

class WriterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Process id and test name keep parallel runs out of each other's folders.
    dir_ = std::filesystem::temp_directory_path() /
           ("csvrecord-test-" + std::to_string(::getpid()) + "-" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_);
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }

  std::filesystem::path dir_;
};

TEST_F(WriterTest, WritesHeaderThenRows) {
  const auto path = dir_ / "out.csv";
  {
    auto created = CsvRecordWriter::create(path);
    ASSERT_TRUE(std::holds_alternative<CsvRecordWriter>(created));
    auto& writer = std::get<CsvRecordWriter>(created);
    // The result converts to true on failure, so success is the false case.
    ASSERT_FALSE(writer.write_record(Point{0, 0}));
    ASSERT_FALSE(writer.write_record(Point{-12, 7}));
    ASSERT_FALSE(writer.flush());
  }
  EXPECT_EQ(slurp(path), "x,y\n0,0\n-12,7\n");
}

}  // namespace
}  // namespace csvrecord
