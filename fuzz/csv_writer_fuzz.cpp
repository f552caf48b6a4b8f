// Fuzz target of the CSV record writer's text fields: the input, cut at NUL
// bytes, gives the fields of rows of one or two text fields (the first byte
// chooses which), written four times over so that rows and long fields cross
// the writer's 8 KiB buffer. The file must hold exactly the bytes the rules
// give: the header once before the first row, "," between fields, a line feed
// after every row, a field quoted exactly when it holds a comma, a double
// quote, CR or LF (inner quotes doubled), and a row of one empty field
// written as two double quotes.
#include <unistd.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <system_error>
#include <variant>
#include <vector>

#include "dla/io/csv_record_writer.hpp"
#include "fuzz_check.hpp"

namespace {

struct OneField {
  std::string_view value;
  static constexpr std::array<std::string_view, 1> field_names() { return {"value"}; }
  std::array<dla::io::FieldValue, 1> field_values() const { return {value}; }
};

struct TwoFields {
  std::string_view name;
  std::string_view value;
  static constexpr std::array<std::string_view, 2> field_names() { return {"name", "value"}; }
  std::array<dla::io::FieldValue, 2> field_values() const { return {name, value}; }
};

std::string expected_field(std::string_view field) {
  if (field.find_first_of(",\"\r\n") == std::string_view::npos) return std::string(field);
  std::string out = "\"";
  for (const char c : field) {
    if (c == '"') out += '"';
    out += c;
  }
  return out + "\"";
}

std::string expected_row(const std::vector<std::string_view>& fields) {
  std::string row;
  for (std::size_t i = 0; i < fields.size(); ++i) {
    if (i > 0) row += ',';
    row += expected_field(fields[i]);
  }
  if (row.empty()) row = "\"\"";
  return row + "\n";
}

// One scratch file per process, removed when the process ends.
struct Scratch {
  std::filesystem::path path = std::filesystem::temp_directory_path() /
                               ("dla-fuzz-csv-writer-" + std::to_string(getpid()) + ".csv");
  ~Scratch() {
    std::error_code ignored;
    std::filesystem::remove(path, ignored);
  }
};

const std::filesystem::path& scratch() {
  static const Scratch file;
  return file.path;
}

template <class Row>
void write_and_compare(const std::vector<Row>& rows, const std::string& expected) {
  {
    auto created = dla::io::CsvRecordWriter::create(scratch());
    fuzzcheck::require(created.has_value(), "the scratch file can be created");
    auto& writer = created.value();
    for (const Row& row : rows) {
      const auto written = writer.write_record(row);
      fuzzcheck::require(written.has_value(), "write_record succeeds",
                         written ? "" : written.error().message);
    }
    const auto flushed = writer.flush();
    fuzzcheck::require(flushed.has_value(), "flush succeeds",
                       flushed ? "" : flushed.error().message);
  }
  std::ifstream in(scratch(), std::ios::binary);
  const std::string written((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  fuzzcheck::require(written == expected, "the file holds exactly the rows as the rules give",
                     std::to_string(written.size()) + " bytes written, " +
                         std::to_string(expected.size()) + " expected");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const bool one_field = (data[0] & 1) != 0;
  const auto tokens = fuzzcheck::split_args({reinterpret_cast<const char*>(data) + 1, size - 1});
  constexpr int kRepeats = 4;
  if (one_field) {
    std::vector<OneField> rows;
    std::string expected;
    for (int r = 0; r < kRepeats; ++r) {
      for (const auto& t : tokens) {
        rows.push_back({t});
        expected += expected_row({t});
      }
    }
    if (!rows.empty()) expected = "value\n" + expected;
    write_and_compare(rows, expected);
  } else {
    std::vector<TwoFields> rows;
    std::string expected;
    for (int r = 0; r < kRepeats; ++r) {
      for (std::size_t i = 0; i < tokens.size(); i += 2) {
        const std::string_view name = tokens[i];
        const std::string_view value = i + 1 < tokens.size() ? tokens[i + 1] : std::string_view();
        rows.push_back({name, value});
        expected += expected_row({name, value});
      }
    }
    if (!rows.empty()) expected = "name,value\n" + expected;
    write_and_compare(rows, expected);
  }
  return 0;
}
