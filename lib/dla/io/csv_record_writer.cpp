// CsvRecordWriter: the buffered file output, quoting, row ends and the
// unequal-lengths check.
#include "dla/io/csv_record_writer.hpp"

#include <fcntl.h>

#include <array>
#include <cstring>
#include <utility>

#include "dla/text/numbers.hpp"

namespace dla::io {

namespace {

// The bytes that force a field into quotes: comma, double quote, CR and LF.
// One table lookup per byte keeps the test to a single scan of the field.
constexpr std::array<bool, 256> kNeedsQuotes = [] {
  std::array<bool, 256> table{};
  table[static_cast<unsigned char>(',')] = true;
  table[static_cast<unsigned char>('"')] = true;
  table[static_cast<unsigned char>('\r')] = true;
  table[static_cast<unsigned char>('\n')] = true;
  return table;
}();

bool needs_quotes(std::string_view bytes) {
  for (char c : bytes) {
    if (kNeedsQuotes[static_cast<unsigned char>(c)]) return true;
  }
  return false;
}

}  // namespace

expected<CsvRecordWriter> CsvRecordWriter::create(const std::filesystem::path& path) {
  // 0666 before the umask: the process's default permissions for new files.
  auto fd = file::unique_fd::open(path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (!fd) return unexpected(std::move(fd).error());
  return CsvRecordWriter(std::move(fd).value(),
                         std::make_unique_for_overwrite<char[]>(kBufferSize));
}

error CsvRecordWriter::error_of(const failure& f) {
  if (f.os_code != 0) return file::OsError{f.os_code}.as_error();
  return error("found record with " + std::to_string(f.found_fields) +
               " fields, but the previous record has " + std::to_string(f.expected_fields) +
               " fields");
}

CsvRecordWriter::CsvRecordWriter(file::unique_fd fd, std::unique_ptr<char[]> buffer)
    : fd_(std::move(fd)), buffer_(std::move(buffer)) {}

CsvRecordWriter& CsvRecordWriter::operator=(CsvRecordWriter&& other) noexcept {
  // Our old state ends up in `taken`, which flushes and closes it on leaving.
  CsvRecordWriter taken(std::move(other));
  std::swap(fd_, taken.fd_);
  std::swap(buffer_, taken.buffer_);
  std::swap(used_, taken.used_);
  std::swap(header_, taken.header_);
  std::swap(expected_fields_, taken.expected_fields_);
  std::swap(row_fields_, taken.row_fields_);
  std::swap(row_bytes_, taken.row_bytes_);
  return *this;
}

CsvRecordWriter::~CsvRecordWriter() {
  // A last attempt to hand over what is buffered (fd_ then closes itself); its
  // failure is ignored because the caller has either flushed already or is
  // reporting an error.
  if (fd_) (void)drain();
}

expected<void> CsvRecordWriter::flush() {
  // The file descriptor has no buffer of its own, so handing the bytes over
  // is the whole flush; nothing is forced to disk.
  if (auto failed = drain()) return unexpected(error_of(*failed));
  return {};
}

std::optional<CsvRecordWriter::failure> CsvRecordWriter::drain() {
  if (used_ == 0) return std::nullopt;
  std::size_t taken = 0;
  const std::optional<file::OsError> os_failure =
      file::write_all(fd_.get(), std::string_view(buffer_.get(), used_), taken);
  if (taken > 0 && taken < used_) std::memmove(buffer_.get(), buffer_.get() + taken, used_ - taken);
  used_ -= taken;
  if (os_failure) return failure{os_failure->code, 0, 0};
  return std::nullopt;
}

std::optional<CsvRecordWriter::failure> CsvRecordWriter::put(char byte) {
  if (used_ == kBufferSize) {
    if (auto failed = drain()) return failed;
  }
  buffer_[used_++] = byte;
  return std::nullopt;
}

std::optional<CsvRecordWriter::failure> CsvRecordWriter::put(std::string_view bytes) {
  // The buffer goes to the file only when the next byte does not fit, so the
  // file receives whole 8 KiB pieces; a long field continues in the emptied buffer.
  while (!bytes.empty()) {
    if (used_ == kBufferSize) {
      if (auto failed = drain()) return failed;
    }
    const std::size_t n = std::min(bytes.size(), kBufferSize - used_);
    std::memcpy(buffer_.get() + used_, bytes.data(), n);
    used_ += n;
    bytes.remove_prefix(n);
  }
  return std::nullopt;
}

std::optional<CsvRecordWriter::failure> CsvRecordWriter::write_field(std::string_view bytes,
                                                                     bool may_need_quotes) {
  if (row_fields_ > 0) {
    if (auto failed = put(',')) return failed;
    ++row_bytes_;
  }
  ++row_fields_;
  if (may_need_quotes && needs_quotes(bytes)) {
    if (auto failed = put('"')) return failed;
    std::size_t start = 0;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
      if (bytes[i] == '"') {
        // Copy up to and including the quote, then write it once more.
        if (auto failed = put(bytes.substr(start, i + 1 - start))) return failed;
        if (auto failed = put('"')) return failed;
        row_bytes_ += i + 2 - start;
        start = i + 1;
      }
    }
    if (auto failed = put(bytes.substr(start))) return failed;
    if (auto failed = put('"')) return failed;
    row_bytes_ += bytes.size() - start + 2;
    return std::nullopt;
  }
  if (auto failed = put(bytes)) return failed;
  row_bytes_ += bytes.size();
  return std::nullopt;
}

std::optional<CsvRecordWriter::failure> CsvRecordWriter::write_value(const FieldValue& value) {
  if (const auto* text = std::get_if<std::string_view>(&value)) return write_field(*text, true);
  text::RenderedValue rendered;
  if (const auto* i = std::get_if<std::int32_t>(&value)) {
    rendered = text::render_i32(*i);
  } else if (const auto* u = std::get_if<std::uint64_t>(&value)) {
    rendered = text::render_u64(*u);
  } else {
    rendered = text::render_f64(std::get<double>(value));
  }
  return write_field(rendered.view(), false);
}

std::optional<CsvRecordWriter::failure> CsvRecordWriter::end_row() {
  const std::uint64_t fields = row_fields_;
  if (expected_fields_ && *expected_fields_ != fields) {
    // The row's fields stay in the buffer, unterminated; the file is not
    // meant to be written further after this error.
    row_fields_ = 0;
    row_bytes_ = 0;
    return failure{0, *expected_fields_, fields};
  }
  if (!expected_fields_) expected_fields_ = fields;
  const bool blank = row_bytes_ == 0;
  row_fields_ = 0;
  row_bytes_ = 0;
  // A single empty field would otherwise make a blank line, which readers skip.
  if (blank) {
    if (auto failed = put("\"\"")) return failed;
  }
  return put('\n');
}

}  // namespace dla::io
