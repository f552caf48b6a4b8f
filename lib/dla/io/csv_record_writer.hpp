// CsvRecordWriter: writes records of one `CsvRecord` type as a CSV file, a
// header row of the type's field names before the first record, then one row
// per record. Shared by `model` (the positions file) and `tools` (the box-count
// table), which both read the same bytes back or hand them to users, so the
// dialect is fixed: "," between fields, a line feed after every row, quoting
// only where a field holds a comma, a double quote, CR or LF.
//
//   auto writer = dla::io::CsvRecordWriter::create(path);
//   if (!writer) return dla::unexpected(writer.error());
//   for (const auto& p : particles)
//     if (auto written = writer->write_record(p); !written) return written;
//   return writer->flush();
//
// Failures are returned as dla::error values and never printed: the OS
// error's description and code ("No such file or directory (os error 2, kind
// NotFound)"), or, code 0, "found record with 3 fields, but the previous
// record has 2 fields". Discarding the writer
// makes one last attempt to write out its buffer, ignores a failure of it, and
// closes the file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "dla/error/expected.hpp"
#include "dla/file/os_error.hpp"
#include "dla/file/unique_fd.hpp"
#include "dla/io/csv_record.hpp"

namespace dla::io {

class CsvRecordWriter {
 public:
  static constexpr std::size_t kBufferSize = 8192;

  // Opens `path` for writing, creating it if absent and truncating it if
  // present, with the process's default permissions for new files.
  static expected<CsvRecordWriter> create(const std::filesystem::path& path);

  CsvRecordWriter(CsvRecordWriter&& other) noexcept = default;
  // Finishes the file this writer held (its buffer is written out) first.
  CsvRecordWriter& operator=(CsvRecordWriter&& other) noexcept;
  ~CsvRecordWriter();

  // Writes the header row first if no row was written yet, then the record's row.
  template <CsvRecord R>
  expected<void> write_record(const R& record) {
    if (auto failed = write_row(record)) return unexpected(error_of(*failed));
    return {};
  }

  // Writes out the buffer. Does not force the data to disk.
  expected<void> flush();

 private:
  enum class HeaderState { Pending, Written, NotWritten };

  CsvRecordWriter(file::unique_fd fd, std::unique_ptr<char[]> buffer);

  // Inside, a failure is a small plain value, turned into the error only at
  // the surface: returning it costs nothing on the way that succeeds, byte
  // after byte.
  struct failure {
    int os_code = 0;                    // the errno of a failed write; 0: unequal lengths
    std::uint64_t expected_fields = 0;  // unequal lengths only
    std::uint64_t found_fields = 0;
  };
  static error error_of(const failure& f);

  template <CsvRecord R>
  std::optional<failure> write_row(const R& record);
  template <typename Names>
  std::optional<failure> write_header(const Names& names);
  std::optional<failure> write_value(const FieldValue& value);
  // Writes one field of the current row; `may_need_quotes` is false for
  // numbers, which never hold a byte that forces quoting.
  std::optional<failure> write_field(std::string_view bytes, bool may_need_quotes);
  std::optional<failure> end_row();
  std::optional<failure> put(std::string_view bytes);
  std::optional<failure> put(char byte);
  // Hands the whole buffer to the file; on failure the bytes not taken stay.
  std::optional<failure> drain();

  file::unique_fd fd_;
  std::unique_ptr<char[]> buffer_;
  std::size_t used_ = 0;
  HeaderState header_ = HeaderState::Pending;
  std::optional<std::uint64_t> expected_fields_;
  std::uint64_t row_fields_ = 0;
  std::uint64_t row_bytes_ = 0;
};

template <typename Names>
std::optional<CsvRecordWriter::failure> CsvRecordWriter::write_header(const Names& names) {
  // The state changes before any byte is written, so a failure part-way
  // through never leads to a second header.
  header_ = HeaderState::NotWritten;
  for (std::string_view name : names) {
    header_ = HeaderState::Written;
    if (auto failed = write_field(name, true)) return failed;
  }
  if (header_ == HeaderState::NotWritten) return std::nullopt;
  return end_row();
}

template <CsvRecord R>
std::optional<CsvRecordWriter::failure> CsvRecordWriter::write_row(const R& record) {
  if (header_ == HeaderState::Pending) {
    if (auto failed = write_header(R::field_names())) return failed;
  }
  for (const FieldValue& value : record.field_values()) {
    if (auto failed = write_value(value)) return failed;
  }
  return end_row();
}

}  // namespace dla::io
