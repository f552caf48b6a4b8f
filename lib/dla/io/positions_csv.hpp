// The positions reader of `tools`: the x and y columns of a positions file
// (the CSV table `model` writes, or the CSV file of `clustra`), as square_point
// points in file order. Used by `dla::io::read` for the "positions" format.
//
// The dialect: fields separated by ","; a field may be enclosed in double
// quotes, inside which "" stands for one quote and separators and line breaks
// are ordinary bytes; a record ends at LF, CR or CRLF; blank lines are not
// records; the text must be valid UTF-8; nothing is trimmed. The first record
// is the header, every later record has as many fields as it. The columns whose
// header field is exactly "x" and exactly "y" are read as signed 32-bit integers
// (decimal with an optional "+" or "-", or hexadecimal after a leading "0x");
// every other column is skipped unread.
//
// The same parser reads the positions of either lattice for `dla` when asked
// for columns::lattice: the header names "x" or "r0", "y" or "r1", and
// optionally "z" or "r2" (the spellings of `clustra` and of `model`), each
// axis at most once; a third column makes the file cubic, and its values come
// in z_values() beside the points. Errors then name the column as its header
// does. The default, columns::xy, is the reading of `tools`, unchanged.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "dla/error/expected.hpp"
#include "dla/file/input_file.hpp"
#include "dla/lattice/square_point.hpp"

namespace dla::io {

// The errors are one line: the kind of error and its position (record, line,
// byte offset), or the OS error (with its code) of a file that could not be
// opened or read.

// Reads the x and y columns of every record of an open positions file,
// streaming it in pieces.
expected<std::vector<lattice::square_point>> read_positions_csv(file::input_file& file);
// The same for the file at `path`; an open failure is the OS error alone.
expected<std::vector<lattice::square_point>> read_positions_csv(const std::filesystem::path& path);
// The same on bytes in memory (tests, fuzzing).
expected<std::vector<lattice::square_point>> parse_positions_csv(std::string_view data);

// The streaming parser behind both: bytes go in by `feed`, in pieces of any
// size, and `finish` marks the end of the input. Memory grows only with the
// points kept. After the first error every further call returns false.
class PositionsCsvParser {
 public:
  enum class columns : std::uint8_t { xy, lattice };
  PositionsCsvParser() = default;
  explicit PositionsCsvParser(columns which) : lattice_names_(which == columns::lattice) {}

  [[nodiscard]] bool feed(std::string_view bytes);
  [[nodiscard]] bool finish();

  // The error that stopped the parser, if any.
  const std::optional<error>& failure() const { return error_; }
  std::vector<lattice::square_point>& points() { return points_; }
  // With columns::lattice: whether the header has a third coordinate, and
  // its value of every record, in order (empty without one).
  bool has_z() const { return z_column_ != kNoColumn; }
  std::vector<std::int32_t>& z_values() { return z_values_; }
  std::uint64_t bytes_consumed() const { return offset_; }

 private:
  enum class State : std::uint8_t { RecordStart, FieldStart, Unquoted, Quoted, QuoteInQuoted };

  // An x or y field, parsed as its bytes arrive so that no field is stored.
  struct IntegerField {
    enum class Step : std::uint8_t { Start, Sign, Zero, HexPrefix, Hex, Decimal, Invalid };
    Step step = Step::Start;
    bool negative = false;
    bool too_large = false;
    std::uint64_t magnitude = 0;
    std::int32_t value = 0;
    bool ok = false;
    // The field's first bytes, for the error description.
    char shown[40] = {};
    std::uint8_t shown_size = 0;
    bool shown_cut = false;
    std::uint64_t offset = 0;
    std::uint64_t line = 0;

    void reset(std::uint64_t at_offset, std::uint64_t at_line);
    void push(char byte);
    void end();
  };

  void byte(char c);
  // Reads a whole plain data record (unquoted ASCII fields, well-formed x
  // and y, the header's field count) starting at `p`, if one ends before
  // `end`; returns where the next record begins, or nullptr to leave the
  // record to the byte-by-byte path, which also describes any error.
  const char* plain_record(const char* p, const char* end);
  void start_record();
  void begin_field(std::uint64_t at_offset);
  void field_byte(char c);
  void end_field();
  void end_record();
  void end_header_record();
  void end_data_record();
  void fail(std::string description);
  std::string at_record() const;
  std::string at(std::uint64_t offset, std::uint64_t line) const;
  std::string integer_error(const IntegerField& field, std::string_view name) const;
  // The header name of an axis column: "x", "y", "z", or "r0", "r1", "r2".
  std::string column_name(int axis) const;

  std::vector<lattice::square_point> points_;
  std::vector<std::int32_t> z_values_;
  std::optional<error> error_;
  bool lattice_names_ = false;
  bool finished_ = false;

  // Position of the next byte.
  std::uint64_t offset_ = 0;
  std::uint64_t line_ = 1;
  bool after_cr_ = false;

  // UTF-8 check: continuation bytes still due and the range of the next one.
  std::uint8_t utf8_due_ = 0;
  std::uint8_t utf8_low_ = 0x80;
  std::uint8_t utf8_high_ = 0xBF;
  std::uint64_t utf8_start_ = 0;
  std::uint64_t utf8_line_ = 1;

  State state_ = State::RecordStart;
  std::uint64_t record_number_ = 0;  // 1 is the header
  std::uint64_t record_offset_ = 0;
  std::uint64_t record_line_ = 1;
  std::uint64_t field_index_ = 0;
  std::uint64_t field_offset_ = 0;
  std::uint64_t field_line_ = 1;

  // Header: its field count and where the x and y columns are.
  bool have_header_ = false;
  std::uint64_t header_fields_ = 0;
  static constexpr std::uint64_t kNoColumn = UINT64_MAX;
  char name_[2] = {};
  std::uint8_t name_size_ = 0;  // stops counting at 3: only "x", "y" (and "z", "r0"...) matter
  std::uint64_t x_column_ = kNoColumn;
  std::uint64_t y_column_ = kNoColumn;
  std::uint64_t z_column_ = kNoColumn;  // columns::lattice only
  bool r_names_[3] = {};                // the axis column is named "r0", "r1", "r2"
  std::uint64_t duplicate_column_ = kNoColumn;
  std::string duplicate_name_;
  // The checks of a data record's columns, in header order: a bad x, y or z
  // value, or the first repeated column, whichever comes first.
  enum class Check : std::uint8_t { X, Y, Z, Duplicate };
  Check checks_[4] = {};
  std::uint8_t check_count_ = 0;
  // Both columns present and none repeated: data records may take plain_record.
  bool plain_records_ = false;

  IntegerField x_;
  IntegerField y_;
  IntegerField z_;
};

}  // namespace dla::io
