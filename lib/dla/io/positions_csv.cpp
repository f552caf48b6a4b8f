// The positions CSV reader: a byte-at-a-time state machine for the dialect,
// with a faster path for whole plain records, and the file loop around it.
#include "dla/io/positions_csv.hpp"

#include <algorithm>
#include <array>
#include <cerrno>
#include <memory>

#include "dla/file/os_error.hpp"

namespace dla::io {

namespace {

// The largest magnitudes of a positive and of a negative signed 32-bit integer.
constexpr std::uint64_t kMaxPositive = 2147483647;
constexpr std::uint64_t kMaxNegative = 2147483648;

// Bytes that may stand in a plain field: ASCII except the separator, the
// quote and the line ends.
constexpr std::array<bool, 256> kPlain = [] {
  // The table starts out all false and only 0x00 to 0x7F are switched on, so bytes from 0x80 up
  // end a run in plain_record. They have to, because only byte() checks UTF-8.
  std::array<bool, 256> table{};
  for (int c = 0; c < 0x80; ++c) table[c] = true;
  table[static_cast<unsigned char>(',')] = false;
  table[static_cast<unsigned char>('"')] = false;
  table[static_cast<unsigned char>('\r')] = false;
  table[static_cast<unsigned char>('\n')] = false;
  return table;
}();

// Both letter cases count as digits; -1 marks any other byte, so callers must test the sign before
// using the result.
int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The integer rule of the x and y columns on a whole field; false for
// anything that is not a valid 32-bit value (the caller then reports it).
bool parse_plain_i32(const char* first, const char* last, std::int32_t& out) {
  std::uint64_t magnitude = 0;
  bool negative = false;
  // A bare "0x" is too short for this branch, falls through to the decimal loop and fails there at
  // the "x". A sign before "0x" fails the same way.
  if (last - first > 2 && first[0] == '0' && first[1] == 'x') {
    for (const char* p = first + 2; p < last; ++p) {
      const int digit = hex_digit(*p);
      if (digit < 0) return false;
      magnitude = magnitude * 16 + static_cast<std::uint64_t>(digit);
      // Hexadecimal takes no sign, so the positive limit applies: 0x7fffffff passes and 0x80000000
      // does not. Testing after each digit also keeps the 64-bit magnitude from overflowing,
      // however long the field is.
      if (magnitude > kMaxPositive) return false;
    }
    out = static_cast<std::int32_t>(magnitude);
    return true;
  }
  if (first < last && (*first == '+' || *first == '-')) {
    negative = *first == '-';
    ++first;
  }
  if (first == last) return false;
  for (const char* p = first; p < last; ++p) {
    // The subtraction is unsigned, so bytes below "0" wrap to huge values and the single test
    // against 9 rejects them too: "/" gives 47 - 48 = 4294967295.
    const unsigned digit = static_cast<unsigned char>(*p) - unsigned{'0'};
    if (digit > 9) return false;
    magnitude = magnitude * 10 + digit;
    // Inside the loop the looser limit holds for both signs. The exact one follows below, where
    // 2147483648 is accepted only with a minus.
    if (magnitude > kMaxNegative) return false;
  }
  if (magnitude > (negative ? kMaxNegative : kMaxPositive)) return false;
  // Negating in 64 bits matters for -2147483648, whose magnitude does not fit in a signed 32-bit
  // integer.
  const auto m = static_cast<std::int64_t>(magnitude);
  out = static_cast<std::int32_t>(negative ? -m : m);
  return true;
}

}  // namespace

// ---- one x or y field ----

void PositionsCsvParser::IntegerField::reset(std::uint64_t at_offset, std::uint64_t at_line) {
  // Must run before the first push of a field, or the previous record's digits would carry over.
  // The bytes in shown may stay, since shown_size says how many count.
  step = Step::Start;
  negative = false;
  too_large = false;
  magnitude = 0;
  value = 0;
  ok = false;
  shown_size = 0;
  shown_cut = false;
  offset = at_offset;
  line = at_line;
}

// Applies the same integer rule as parse_plain_i32, but one byte at a time, so a field may be
// split between pieces of input. Invalid is a final step: later bytes are still kept for the error
// text but change nothing else.
void PositionsCsvParser::IntegerField::push(char c) {
  if (shown_size < sizeof shown) {
    shown[shown_size++] = c;
  } else {
    shown_cut = true;
  }
  // The magnitude stops growing once it is past every 32-bit value, so
  // any number of leading zeros or digits is handled without overflow.
  const auto add = [this](std::uint64_t base, int digit) {
    // For 99999999999 the tenth digit takes the magnitude to 9999999999, past the limit, and sets
    // too_large; the eleventh is dropped.
    if (magnitude > kMaxNegative) {
      too_large = true;
      return;
    }
    magnitude = magnitude * base + static_cast<std::uint64_t>(digit);
    if (magnitude > kMaxNegative) too_large = true;
  };
  switch (step) {
    case Step::Start:
      if (c == '+' || c == '-') {
        negative = c == '-';
        step = Step::Sign;
      } else if (c == '0') {
        // A leading zero gets a step of its own because only directly after it may an "x" follow.
        // "+0x1" goes through Sign to Decimal instead and becomes invalid at the "x".
        step = Step::Zero;
      } else if (c >= '1' && c <= '9') {
        add(10, c - '0');
        step = Step::Decimal;
      } else {
        step = Step::Invalid;
      }
      return;
    case Step::Sign:
      if (c >= '0' && c <= '9') {
        add(10, c - '0');
        step = Step::Decimal;
      } else {
        step = Step::Invalid;
      }
      return;
    case Step::Zero:
      if (c == 'x') {
        step = Step::HexPrefix;
      } else if (c >= '0' && c <= '9') {
        add(10, c - '0');
        step = Step::Decimal;
      } else {
        step = Step::Invalid;
      }
      return;
    // The two steps read digits alike and differ only in end(), which accepts Hex but not
    // HexPrefix, so "0x" without digits is no number.
    case Step::HexPrefix:
    case Step::Hex: {
      const int digit = hex_digit(c);
      if (digit < 0) {
        step = Step::Invalid;
      } else {
        add(16, digit);
        step = Step::Hex;
      }
      return;
    }
    case Step::Decimal:
      if (c >= '0' && c <= '9') {
        add(10, c - '0');
      } else {
        step = Step::Invalid;
      }
      return;
    case Step::Invalid:
      return;
  }
}

void PositionsCsvParser::IntegerField::end() {
  ok = false;
  // Any other step means the field was empty, a lone sign, a bare "0x" or malformed. ok stays
  // false and integer_error picks the wording from step.
  if (step != Step::Zero && step != Step::Decimal && step != Step::Hex) return;
  if (too_large || magnitude > (negative ? kMaxNegative : kMaxPositive)) {
    // The sign can make a value too large that push() let through, such as 2147483648 without a
    // minus. Setting the flag here gives it the out-of-range message.
    too_large = true;
    return;
  }
  const auto m = static_cast<std::int64_t>(magnitude);
  value = static_cast<std::int32_t>(negative ? -m : m);
  ok = true;
}

// ---- positions in descriptions ----

std::string PositionsCsvParser::at(std::uint64_t offset, std::uint64_t line) const {
  return " at record " + std::to_string(record_number_) + " (line " + std::to_string(line) +
         ", byte offset " + std::to_string(offset) + ")";
}

std::string PositionsCsvParser::at_record() const {
  return at(record_offset_, record_line_);
}

std::string PositionsCsvParser::column_name(int axis) const {
  // Relies on the consecutive codes of "0" to "2" and "x" to "z": axis 1 gives "r1" or "y",
  // depending on the spelling end_field saw in the header.
  if (r_names_[axis]) return std::string("r") + static_cast<char>('0' + axis);
  return std::string(1, static_cast<char>('x' + axis));
}

std::string PositionsCsvParser::integer_error(const IntegerField& field,
                                              std::string_view name) const {
  std::string shown;
  for (std::uint8_t i = 0; i < field.shown_size; ++i) {
    const auto u = static_cast<unsigned char>(field.shown[i]);
    // Only printable ASCII is shown as it is, so the description stays one
    // line of valid text whatever the field holds.
    if (u >= 0x20 && u < 0x7F && u != '"' && u != '\\') {
      shown += static_cast<char>(u);
    } else {
      static constexpr char kHex[] = "0123456789abcdef";
      shown += "\\x";
      // High half first, then low: a tab, 0x09, is shown as \x09.
      shown += kHex[u >> 4];
      shown += kHex[u & 15];
    }
  }
  if (field.shown_cut) shown += "...";
  std::string column = "field `";
  column += name;
  column += "`";
  std::string text;
  // Still being at Start means that push() never ran, so the field was empty, written either as
  // nothing or as a pair of quotes.
  if (field.step == IntegerField::Step::Start) {
    // Malformed text outranks size: "99999999999a" has too_large set but is reported as not an
    // integer.
    text = "invalid integer in " + column + ": empty field";
  } else if (field.too_large && field.step != IntegerField::Step::Invalid) {
    text = "integer out of range in " + column + ": \"" + shown +
           "\" is outside -2147483648..2147483647";
  } else {
    text = "invalid integer in " + column + ": \"" + shown +
           "\" is not a decimal or 0x-hexadecimal integer";
  }
  return text + at(field.offset, field.line);
}

void PositionsCsvParser::fail(std::string description) {
  // Only the first error is kept, so a later call cannot replace the description.
  if (!error_) error_ = error(std::move(description));
}

// ---- records and fields ----

void PositionsCsvParser::start_record() {
  // Called while offset_ still points at the record's first byte, as byte() advances it only at
  // its end. Descriptions made by at() use the number set here, so a record must be started before
  // an error in it is reported.
  ++record_number_;
  record_offset_ = offset_;
  record_line_ = line_;
  field_index_ = 0;
  begin_field(offset_);
}

void PositionsCsvParser::begin_field(std::uint64_t at_offset) {
  // The offset is passed in because after a comma the new field begins one byte beyond offset_,
  // which still points at the comma.
  field_offset_ = at_offset;
  field_line_ = line_;
  if (!have_header_) {
    name_size_ = 0;
  } else if (field_index_ == x_column_) {
    x_.reset(at_offset, line_);
  } else if (field_index_ == y_column_) {
    y_.reset(at_offset, line_);
  } else if (field_index_ == z_column_) {
    z_.reset(at_offset, line_);
  }
}

void PositionsCsvParser::field_byte(char c) {
  if (!have_header_) {
    // Only two bytes are stored, but the size goes on to 3, so that a name such as "xyz" is not
    // mistaken for a match on its first bytes.
    if (name_size_ < 2) name_[name_size_] = c;
    if (name_size_ < 3) ++name_size_;
  } else if (field_index_ == x_column_) {
    x_.push(c);
  } else if (field_index_ == y_column_) {
    y_.push(c);
  } else if (field_index_ == z_column_) {
    z_.push(c);
  }
}

void PositionsCsvParser::end_field() {
  if (!have_header_) {
    // The axis a header name stands for: x and y always; z, r0, r1 and r2
    // only for the lattice columns.
    int axis = -1;
    bool r_name = false;
    if (name_size_ == 1 && (name_[0] == 'x' || name_[0] == 'y')) axis = name_[0] - 'x';
    if (lattice_names_) {
      if (name_size_ == 1 && name_[0] == 'z') axis = 2;
      if (name_size_ == 2 && name_[0] == 'r' && name_[1] >= '0' && name_[1] <= '2') {
        axis = name_[1] - '0';
        r_name = true;
      }
    }
    if (axis >= 0) {
      std::uint64_t& column = axis == 0 ? x_column_ : axis == 1 ? y_column_ : z_column_;
      // The first column for an axis wins, and only the first repeat is remembered. With lattice
      // names, the header "x,r0,y" names axis 0 twice: x_column_ is 0 and duplicate_column_ is 1.
      if (column == kNoColumn) {
        column = field_index_;
        r_names_[axis] = r_name;
      } else if (duplicate_column_ == kNoColumn) {
        duplicate_column_ = field_index_;
        duplicate_name_.assign(name_, name_size_);
      }
    }
  } else if (field_index_ == x_column_) {
    x_.end();
  } else if (field_index_ == y_column_) {
    y_.end();
  } else if (field_index_ == z_column_) {
    z_.end();
  }
  // Counted after the field is closed, so once the last field has ended field_index_ is the number
  // of fields in the record.
  ++field_index_;
}

void PositionsCsvParser::end_record() {
  if (!have_header_) {
    end_header_record();
  } else {
    end_data_record();
  }
}

void PositionsCsvParser::end_header_record() {
  // Flips the meaning of begin_field, field_byte and end_field from names to values, so it may
  // happen only after the last header field has ended.
  have_header_ = true;
  header_fields_ = field_index_;
  // Order the column checks as a record is read, column by column.
  struct Entry {
    std::uint64_t column;
    Check check;
  };
  // Room for three axes and one repeat. Their columns all differ, so the sort has no ties: the
  // header "y,x" yields the checks Y, X.
  Entry entries[4];
  std::uint8_t n = 0;
  if (x_column_ != kNoColumn) entries[n++] = {x_column_, Check::X};
  if (y_column_ != kNoColumn) entries[n++] = {y_column_, Check::Y};
  if (z_column_ != kNoColumn) entries[n++] = {z_column_, Check::Z};
  if (duplicate_column_ != kNoColumn) entries[n++] = {duplicate_column_, Check::Duplicate};
  std::sort(entries, entries + n,
            [](const Entry& a, const Entry& b) { return a.column < b.column; });
  check_count_ = n;
  for (std::uint8_t i = 0; i < n; ++i) checks_[i] = entries[i].check;
  // Without this flag every data record goes through end_data_record, which is where a missing or
  // repeated column is reported.
  plain_records_ =
      x_column_ != kNoColumn && y_column_ != kNoColumn && duplicate_column_ == kNoColumn;
}

const char* PositionsCsvParser::plain_record(const char* p, const char* end) {
  // Values go into locals and no member changes until the whole record is accepted. That lets a
  // nullptr return hand the same bytes to byte() as if nothing had been read.
  const char* const start = p;
  std::uint64_t column = 0;
  std::int32_t x = 0;
  std::int32_t y = 0;
  std::int32_t z = 0;
  char terminator;
  for (;;) {
    const char* const field = p;
    while (p < end && kPlain[static_cast<unsigned char>(*p)]) ++p;
    // The record may continue in the next piece, so its end cannot be judged here.
    if (p == end) return nullptr;
    terminator = *p;
    if (terminator == '"' || static_cast<unsigned char>(terminator) >= 0x80) return nullptr;
    if (column == x_column_) {
      if (!parse_plain_i32(field, p, x)) return nullptr;
    } else if (column == y_column_) {
      if (!parse_plain_i32(field, p, y)) return nullptr;
    } else if (column == z_column_) {
      if (!parse_plain_i32(field, p, z)) return nullptr;
    }
    ++column;
    ++p;
    if (terminator != ',') break;
  }
  // A record of the wrong length is an error, described by the slow path. (A
  // blank line never gets this far: its one empty field cannot hold both x and y.)
  if (column != header_fields_) return nullptr;
  points_.push_back(lattice::square_point{x, y});
  if (z_column_ != kNoColumn) z_values_.push_back(z);
  // From here on the members are advanced just as byte() would have done for these bytes. state_
  // needs no change, as it is RecordStart both before and after.
  ++record_number_;
  ++line_;
  // A CR that is the last byte of the piece leaves the flag set. An LF opening the next piece is
  // then refused here as an empty record and reaches byte(), which does not count a second line.
  after_cr_ = terminator == '\r';
  if (after_cr_ && p < end && *p == '\n') {
    ++p;
    after_cr_ = false;
  }
  offset_ += static_cast<std::uint64_t>(p - start);
  return p;
}

void PositionsCsvParser::end_data_record() {
  // Comes before the value checks because a short record may never reach the x or y column,
  // leaving the previous record's value and ok in the field. Equal counts guarantee that each
  // field was reset and ended in this record.
  if (field_index_ != header_fields_) {
    fail("unequal lengths: record has " + std::to_string(field_index_) +
         " fields, but the header has " + std::to_string(header_fields_) + at_record());
    return;
  }
  // For the header "x,y,x" the order is X, Y, Duplicate: the record "1,a,3" reports the bad y,
  // while "1,2,3" reports the repeated field.
  for (std::uint8_t i = 0; i < check_count_; ++i) {
    switch (checks_[i]) {
      case Check::X:
        if (!x_.ok) return fail(integer_error(x_, column_name(0)));
        break;
      case Check::Y:
        if (!y_.ok) return fail(integer_error(y_, column_name(1)));
        break;
      case Check::Z:
        if (!z_.ok) return fail(integer_error(z_, column_name(2)));
        break;
      case Check::Duplicate:
        return fail("duplicate field `" + duplicate_name_ + "`" + at_record());
    }
  }
  if (x_column_ == kNoColumn) return fail("missing field `x`" + at_record());
  if (y_column_ == kNoColumn) return fail("missing field `y`" + at_record());
  points_.push_back(lattice::square_point{x_.value, y_.value});
  // Pushed together with the point, so equal indexes in points_ and z_values_ belong to the same
  // record.
  if (z_column_ != kNoColumn) z_values_.push_back(z_.value);
}

// ---- bytes ----

inline void PositionsCsvParser::byte(char c) {
  // Three stages in fixed order: the UTF-8 check, the field state machine, then the position. An
  // early return on bad UTF-8 leaves offset_ at the offending byte.
  const auto u = static_cast<unsigned char>(c);
  if (utf8_due_ > 0) {
    if (u < utf8_low_ || u > utf8_high_) {
      // The record of the broken sequence may have begun with it.
      if (state_ == State::RecordStart) start_record();
      return fail("invalid UTF-8" + at(utf8_start_, utf8_line_));
    }
    --utf8_due_;
    // The narrowed range holds only for the byte after the lead; later ones may be anything from
    // 0x80 to 0xBF. E0 80 already fails at its second byte, because 0xE0 raised the lower bound to
    // 0xA0.
    utf8_low_ = 0x80;
    utf8_high_ = 0xBF;
  } else if (u >= 0x80) {
    // Remembered so that an error points at the start of the sequence, not at the byte that broke
    // it.
    utf8_start_ = offset_;
    utf8_line_ = line_;
    if (u >= 0xC2 && u <= 0xDF) {
      utf8_due_ = 1;
    } else if (u == 0xE0) {
      utf8_due_ = 2;
      utf8_low_ = 0xA0;  // no overlong forms
    } else if (u == 0xED) {
      utf8_due_ = 2;
      utf8_high_ = 0x9F;  // no surrogates
    } else if (u >= 0xE1 && u <= 0xEF) {
      utf8_due_ = 2;
    } else if (u == 0xF0) {
      utf8_due_ = 3;
      utf8_low_ = 0x90;  // no overlong forms
    } else if (u >= 0xF1 && u <= 0xF3) {
      utf8_due_ = 3;
    } else if (u == 0xF4) {
      utf8_due_ = 3;
      utf8_high_ = 0x8F;  // nothing above U+10FFFF
    } else {
      // Reached by stray continuation bytes, 0xC0, 0xC1 and 0xF5 upward. If such a byte opens a
      // record, the record must be started first to be numbered correctly.
      if (state_ == State::RecordStart) start_record();
      return fail("invalid UTF-8" + at(utf8_start_, utf8_line_));
    }
  }

  const bool line_end = c == '\n' || c == '\r';
  switch (state_) {
    case State::RecordStart:
      // Leaves the switch only, so the line and offset below are still updated. The LF of a CRLF
      // also ends up here.
      if (line_end) break;  // a blank line is not a record
      start_record();
      state_ = State::FieldStart;
      [[fallthrough]];
    case State::FieldStart:
      // A quote opens a quoted field only as the first byte; in Unquoted it is an ordinary byte of
      // the field.
      if (c == '"') {
        state_ = State::Quoted;
      } else if (c == ',') {
        end_field();
        begin_field(offset_ + 1);
      } else if (line_end) {
        end_field();
        end_record();
        state_ = State::RecordStart;
      } else {
        field_byte(c);
        state_ = State::Unquoted;
      }
      break;
    case State::Unquoted:
      if (c == ',') {
        end_field();
        begin_field(offset_ + 1);
        state_ = State::FieldStart;
      } else if (line_end) {
        end_field();
        end_record();
        state_ = State::RecordStart;
      } else {
        field_byte(c);
      }
      break;
    case State::Quoted:
      if (c == '"') {
        state_ = State::QuoteInQuoted;
      } else {
        field_byte(c);
      }
      break;
    case State::QuoteInQuoted:
      // Whether a quote closes the field or is half of a pair shows only at the next byte, hence
      // the separate state, which also survives a break between pieces.
      if (c == '"') {
        field_byte('"');
        state_ = State::Quoted;
      } else if (c == ',') {
        end_field();
        begin_field(offset_ + 1);
        state_ = State::FieldStart;
      } else if (line_end) {
        end_field();
        end_record();
        state_ = State::RecordStart;
      } else {
        // Bytes after a closing quote belong to the same field.
        field_byte(c);
        state_ = State::Unquoted;
      }
      break;
  }

  // CR, LF and CRLF each end one line, inside quotes as well.
  if (c == '\n') {
    // In CRLF the CR has already counted the line, so the LF is skipped; a lone LF counts itself.
    if (!after_cr_) ++line_;
    after_cr_ = false;
  } else if (c == '\r') {
    ++line_;
    after_cr_ = true;
  } else {
    after_cr_ = false;
  }
  ++offset_;
}

bool PositionsCsvParser::feed(std::string_view bytes) {
  if (error_ || finished_) return false;
  const char* p = bytes.data();
  const char* const end = p + bytes.size();
  while (p < end) {
    // The fast path is tried only between records. If it declines, byte() takes the first byte and
    // state_ normally leaves RecordStart, so the rest of that record is not scanned ahead again.
    if (state_ == State::RecordStart && plain_records_) {
      if (const char* next = plain_record(p, end)) {
        p = next;
        continue;
      }
    }
    byte(*p++);
    if (error_) return false;
  }
  return true;
}

bool PositionsCsvParser::finish() {
  if (error_ || finished_) return false;
  finished_ = true;
  if (utf8_due_ > 0) {
    if (state_ == State::RecordStart) start_record();
    fail("invalid UTF-8 (cut short by the end of the file)" + at(utf8_start_, utf8_line_));
    return false;
  }
  switch (state_) {
    // The last record was already closed by its line end, or there was no input at all; empty
    // input gives no points and no error.
    case State::RecordStart:
      break;
    case State::Quoted:
      // Names where the field began, since an unclosed quote swallows everything up to the end of
      // the input.
      fail("unterminated quoted field" + at(field_offset_, field_line_));
      return false;
    case State::FieldStart:
    case State::Unquoted:
    case State::QuoteInQuoted:
      // Completes a last record that has no line end. In FieldStart this adds the empty field
      // after a final comma, so "1," counts two fields.
      end_field();
      end_record();
      state_ = State::RecordStart;
      break;
  }
  // Closing the last record can itself fail, for instance on a wrong field count.
  return !error_;
}

// ---- entry points ----

expected<std::vector<lattice::square_point>> parse_positions_csv(std::string_view data) {
  PositionsCsvParser parser;
  // A fresh parser returns false only after storing an error, so failure() holds a value here.
  if (!parser.feed(data) || !parser.finish()) return unexpected(*parser.failure());
  return std::move(parser.points());
}

expected<std::vector<lattice::square_point>> read_positions_csv(file::input_file& file) {
  PositionsCsvParser parser;
  bool ok = true;
  // The parser's verdict is kept in ok, apart from the result of the file loop, so that bad CSV
  // and a failed read are reported differently.
  auto fed = file.feed([&](std::string_view piece) { return ok = parser.feed(piece); });
  if (!fed) {
    return unexpected(error("read error at byte offset " + std::to_string(parser.bytes_consumed()) +
                                ": " + fed.error().message,
                            fed.error().os_code));
  }
  // When ok is false the error is already stored and finish() is not called.
  if (!ok || !parser.finish()) return unexpected(*parser.failure());
  return std::move(parser.points());
}

expected<std::vector<lattice::square_point>> read_positions_csv(const std::filesystem::path& path) {
  auto file = file::input_file::open(path);
  if (!file) return unexpected(std::move(file).error());
  return read_positions_csv(*file);
}

}  // namespace dla::io
