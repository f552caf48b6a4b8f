// CsvRecordWriter: writes records of one `CsvRecord` type as a CSV file, a
// header row of the type's field names before the first record, then one row
// per record. Shared by `model` (the positions file) and `tools` (the box-count
// table), which both read the same bytes back or hand them to users, so the
// dialect is fixed: "," between fields, a line feed after every row, quoting
// only where a field holds a comma, a double quote, CR or LF.
//
//   auto created = dla::io::CsvRecordWriter::create(path);
//   if (auto* error = std::get_if<dla::io::CsvError>(&created)) return *error;
//   auto& writer = std::get<dla::io::CsvRecordWriter>(created);
//   for (const auto& p : particles)
//     if (auto error = writer.write_record(p)) return *error;
//   if (auto error = writer.flush()) return *error;
//
// Failures are returned as values and never printed. Discarding the writer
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
#include <variant>

#include "dla/io/csv_record.hpp"
#include "dla/io/os_error.hpp"

namespace dla::io {

struct CsvError {
  enum class Kind {
    Io,              // the file could not be opened or written: `os` holds the OS error
    UnequalLengths,  // a row's field count differs from the first row's
  };

  Kind kind = Kind::Io;
  OsError os;
  std::uint64_t expected_fields = 0;  // UnequalLengths only
  std::uint64_t found_fields = 0;     // UnequalLengths only

  static CsvError io(OsError os) { return CsvError{Kind::Io, os, 0, 0}; }
  static CsvError unequal_lengths(std::uint64_t expected, std::uint64_t found) {
    return CsvError{Kind::UnequalLengths, OsError{}, expected, found};
  }

  // One line: the OS error's description ("No such file or directory (os error
  // 2, kind NotFound)"), or "found record with 3 fields, but the previous
  // record has 2 fields".
  std::string describe() const;
};

class CsvRecordWriter {
 public:
  static constexpr std::size_t kBufferSize = 8192;

  // Opens `path` for writing, creating it if absent and truncating it if
  // present, with the process's default permissions for new files.
  static std::variant<CsvRecordWriter, CsvError> create(const std::filesystem::path& path);

  CsvRecordWriter(CsvRecordWriter&& other) noexcept;
  CsvRecordWriter& operator=(CsvRecordWriter&& other) noexcept;
  CsvRecordWriter(const CsvRecordWriter&) = delete;
  CsvRecordWriter& operator=(const CsvRecordWriter&) = delete;
  ~CsvRecordWriter();

  // Writes the header row first if no row was written yet, then the record's row.
  template <CsvRecord R>
  [[nodiscard]] std::optional<CsvError> write_record(const R& record);

  // Writes out the buffer. Does not force the data to disk.
  [[nodiscard]] std::optional<CsvError> flush();

 private:
  enum class HeaderState { Pending, Written, NotWritten };

  CsvRecordWriter(int fd, std::unique_ptr<char[]> buffer);

  template <typename Names>
  std::optional<CsvError> write_header(const Names& names);
  std::optional<CsvError> write_value(const FieldValue& value);
  // Writes one field of the current row; `may_need_quotes` is false for
  // numbers, which never hold a byte that forces quoting.
  std::optional<CsvError> write_field(std::string_view bytes, bool may_need_quotes);
  std::optional<CsvError> end_row();
  std::optional<CsvError> put(std::string_view bytes);
  std::optional<CsvError> put(char byte);
  // Hands the whole buffer to the file; on failure the bytes not taken stay.
  std::optional<CsvError> drain();

  int fd_ = -1;
  std::unique_ptr<char[]> buffer_;
  std::size_t used_ = 0;
  HeaderState header_ = HeaderState::Pending;
  std::optional<std::uint64_t> expected_fields_;
  std::uint64_t row_fields_ = 0;
  std::uint64_t row_bytes_ = 0;
};

template <typename Names>
std::optional<CsvError> CsvRecordWriter::write_header(const Names& names) {
  // The state changes before any byte is written, so a failure part-way
  // through never leads to a second header.
  header_ = HeaderState::NotWritten;
  for (std::string_view name : names) {
    header_ = HeaderState::Written;
    if (auto error = write_field(name, true)) return error;
  }
  if (header_ == HeaderState::NotWritten) return std::nullopt;
  return end_row();
}

template <CsvRecord R>
std::optional<CsvError> CsvRecordWriter::write_record(const R& record) {
  if (header_ == HeaderState::Pending) {
    if (auto error = write_header(R::field_names())) return error;
  }
  for (const FieldValue& value : record.field_values()) {
    if (auto error = write_value(value)) return error;
  }
  return end_row();
}

}  // namespace dla::io
