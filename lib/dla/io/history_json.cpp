// The full-data JSON reader: a handler of Boost.JSON's streaming parser that
// checks the history's shape as the events come, and the placing of problems
// by line and column, the same wherever the input is cut.
#include "dla/io/history_json.hpp"

#include <algorithm>
#include <array>
#include <bitset>
#include <boost/json/basic_parser_impl.hpp>
#include <cerrno>
#include <cstring>
#include <span>
#include <utility>

#include "dla/io/history_record.hpp"
#include "dla/io/json_number.hpp"

namespace dla::io {
namespace {

using boost::json::error_code;
using boost::json::string_view;

// Arrays and objects nest at most this deep, the top-level array counting as
// the first level.
constexpr std::size_t kMaxDepth = 127;
// Strings quoted in messages are cut after this many bytes.
constexpr std::size_t kShownStringBytes = 40;

// What the next value stands for, given where it appears.
enum class Slot : std::uint8_t {
  Document,  // the top-level value
  Record,    // an element of the top-level array
  Frame,
  ClusterRadius,
  Fd,
  Position,
  X,
  Y,
  Ignored,  // the value of an unknown key, or an element beyond a record's last field
};

constexpr std::array kRecordFields = {Slot::Frame, Slot::ClusterRadius, Slot::Fd, Slot::Position};
constexpr std::array kGridFields = {Slot::X, Slot::Y};

std::string_view field_name(Slot slot) {
  switch (slot) {
    case Slot::Frame:
      return "frame";
    case Slot::ClusterRadius:
      return "cluster_radius";
    case Slot::Fd:
      return "fd";
    case Slot::Position:
      return "position";
    case Slot::X:
      return "x";
    case Slot::Y:
      return "y";
    default:
      return "";
  }
}

std::string_view expected(Slot slot) {
  switch (slot) {
    case Slot::Document:
      return "a sequence";
    case Slot::Record:
      return "struct HistoryLine";
    case Slot::Frame:
      return "u64";
    case Slot::ClusterRadius:
    case Slot::Fd:
      return "f32";
    case Slot::Position:
      return "struct Grid2D";
    case Slot::X:
    case Slot::Y:
      return "i32";
    case Slot::Ignored:
      break;
  }
  return "";
}

// The token a failure of the handler belongs to. The parser stops at a
// different byte of each kind; this places the report on the token's last one.
enum class Token : std::uint8_t { Bracket, String, Number, Null, True, False };

struct Failure {
  std::string message;
  Token token = Token::Bracket;
};

// A quoted string for a message: escaped, and cut on a character boundary.
std::string quote(std::string_view text, bool cut) {
  std::string out = "\"";
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (c == '\n') {
      out += "\\n";
    } else if (c == '\t') {
      out += "\\t";
    } else if (c == '\r') {
      out += "\\r";
    } else if (byte < 0x20) {
      constexpr char kHex[] = "0123456789abcdef";
      out += "\\u00";
      out += kHex[byte >> 4];
      out += kHex[byte & 0xf];
    } else {
      out += c;
    }
  }
  out += cut ? "...\"" : "\"";
  return out;
}

// Drops a UTF-8 sequence left incomplete at the end of `text` by a cut.
void drop_partial_character(std::string& text) {
  std::size_t start = text.size();
  while (start > 0 && (static_cast<unsigned char>(text[start - 1]) & 0xc0) == 0x80) {
    --start;
  }
  if (start == 0) {
    return;
  }
  const auto lead = static_cast<unsigned char>(text[start - 1]);
  const std::size_t length = lead >= 0xf0 ? 4 : lead >= 0xe0 ? 3 : lead >= 0xc0 ? 2 : 1;
  if (text.size() - (start - 1) < length) {
    text.resize(start - 1);
  }
}

// The events of Boost.JSON's streaming parser, checked against the shape of a
// history as they come. Only the records' positions are kept.
class HistoryHandler {
 public:
  static constexpr std::size_t max_object_size = static_cast<std::size_t>(-1);
  static constexpr std::size_t max_array_size = static_cast<std::size_t>(-1);
  static constexpr std::size_t max_key_size = static_cast<std::size_t>(-1);
  static constexpr std::size_t max_string_size = static_cast<std::size_t>(-1);

  std::vector<lattice::square_point> points;
  std::optional<Failure> failure;

  bool on_document_begin(error_code&) { return true; }
  bool on_document_end(error_code&) { return true; }

  // Whether the innermost open container is an array.
  bool in_array() const { return open_ > 0 && !objects_[open_ - 1]; }

  bool on_array_begin(error_code& ec) {
    objects_[open_++] = false;
    return begin_container(false, ec);
  }
  bool on_object_begin(error_code& ec) {
    objects_[open_++] = true;
    return begin_container(true, ec);
  }
  bool on_array_end(std::size_t size, error_code& ec) {
    --open_;
    return end_container(size, ec);
  }
  bool on_object_end(std::size_t size, error_code& ec) {
    --open_;
    return end_container(size, ec);
  }

  bool on_string_part(string_view piece, std::size_t, error_code&) {
    open_string();
    collect_string(piece);
    return true;
  }
  bool on_string(string_view piece, std::size_t, error_code& ec) {
    open_string();
    collect_string(piece);
    string_open_ = false;
    if (string_slot_ == Slot::Ignored) {
      return true;
    }
    // No field of a history holds a string.
    return fail("invalid type: string " + quote(string_shown_, string_cut_) + ", expected " +
                    std::string(expected(string_slot_)),
                Token::String, ec);
  }

  bool on_key_part(string_view piece, std::size_t, error_code&) {
    if (skip_ == 0) {
      collect_key(piece);
    }
    return true;
  }
  bool on_key(string_view piece, std::size_t, error_code& ec) {
    if (skip_ > 0) {
      return true;
    }
    collect_key(piece);
    const bool ok = take_key(ec);
    key_length_ = 0;
    key_long_ = false;
    return ok;
  }

  bool on_number_part(string_view piece, error_code&) {
    open_number();
    if (number_slot_ != Slot::Ignored) {
      number_.append(piece);
    }
    return true;
  }
  bool on_int64(std::int64_t, string_view piece, error_code& ec) { return end_number(piece, ec); }
  bool on_uint64(std::uint64_t, string_view piece, error_code& ec) { return end_number(piece, ec); }
  bool on_double(double, string_view piece, error_code& ec) { return end_number(piece, ec); }

  bool on_bool(bool value, error_code& ec) {
    const Slot slot = begin_value();
    if (slot == Slot::Ignored) {
      return true;
    }
    return fail(std::string("invalid type: boolean `") + (value ? "true" : "false") +
                    "`, expected " + std::string(expected(slot)),
                value ? Token::True : Token::False, ec);
  }
  bool on_null(error_code& ec) {
    const Slot slot = begin_value();
    if (slot == Slot::Ignored) {
      return true;
    }
    return fail("invalid type: null, expected " + std::string(expected(slot)), Token::Null, ec);
  }

  // Comments are not JSON; the parser is set to refuse them.
  bool on_comment_part(string_view, error_code&) { return true; }
  bool on_comment(string_view, error_code&) { return true; }

 private:
  // Where a value now starting stands. In an array this also counts it.
  Slot begin_value() {
    if (skip_ > 0) {
      return Slot::Ignored;
    }
    switch (depth_) {
      case 0:
        return Slot::Document;
      case 1:
        return Slot::Record;
      case 2:
        if (record_is_object_) {
          return record_next_;
        }
        return record_count_ < kRecordFields.size() ? kRecordFields[record_count_++]
                                                    : Slot::Ignored;
      default:
        if (grid_is_object_) {
          return grid_next_;
        }
        return grid_count_ < kGridFields.size() ? kGridFields[grid_count_++] : Slot::Ignored;
    }
  }

  bool begin_container(bool object, error_code& ec) {
    const Slot slot = begin_value();
    switch (slot) {
      case Slot::Ignored:
        ++skip_;
        return true;
      case Slot::Document:
        if (object) {
          break;
        }
        depth_ = 1;
        return true;
      case Slot::Record:
        depth_ = 2;
        record_is_object_ = object;
        record_seen_ = 0;
        record_count_ = 0;
        record_next_ = Slot::Ignored;
        record_ = {};
        return true;
      case Slot::Position:
        depth_ = 3;
        grid_is_object_ = object;
        grid_seen_ = 0;
        grid_count_ = 0;
        grid_next_ = Slot::Ignored;
        grid_ = {};
        return true;
      default:
        break;
    }
    return fail(std::string("invalid type: ") + (object ? "map" : "sequence") + ", expected " +
                    std::string(expected(slot)),
                Token::Bracket, ec);
  }

  bool end_container(std::size_t size, error_code& ec) {
    if (skip_ > 0) {
      --skip_;
      return true;
    }
    switch (depth_) {
      case 1:
        depth_ = 0;
        return true;
      case 2:
        depth_ = 1;
        if (record_is_object_) {
          // The first missing field in declaration order is the one reported.
          for (std::size_t i = 0; i < kRecordFields.size(); ++i) {
            if ((record_seen_ & (1u << i)) == 0) {
              return missing(kRecordFields[i], ec);
            }
          }
        } else if (size != kRecordFields.size()) {
          return fail("invalid length " + std::to_string(size) +
                          ", expected struct HistoryLine with 4 elements",
                      Token::Bracket, ec);
        }
        points.push_back(record_.position);
        return true;
      default:
        depth_ = 2;
        if (grid_is_object_) {
          for (std::size_t i = 0; i < kGridFields.size(); ++i) {
            if ((grid_seen_ & (1u << i)) == 0) {
              return missing(kGridFields[i], ec);
            }
          }
        } else if (size != kGridFields.size()) {
          return fail(
              "invalid length " + std::to_string(size) + ", expected struct Grid2D with 2 elements",
              Token::Bracket, ec);
        }
        record_.position = grid_;
        return true;
    }
  }

  bool missing(Slot field, error_code& ec) {
    return fail("missing field `" + std::string(field_name(field)) + "`", Token::Bracket, ec);
  }

  void open_string() {
    if (!string_open_) {
      string_open_ = true;
      string_slot_ = begin_value();
      string_shown_.clear();
      string_cut_ = false;
    }
  }

  void collect_string(string_view piece) {
    if (string_slot_ == Slot::Ignored || string_cut_) {
      return;
    }
    const std::size_t room = kShownStringBytes - string_shown_.size();
    string_shown_.append(piece.data(), std::min(room, piece.size()));
    if (piece.size() > room) {
      string_cut_ = true;
      drop_partial_character(string_shown_);
    }
  }

  void collect_key(string_view piece) {
    if (key_long_ || piece.size() > key_.size() - key_length_) {
      key_long_ = true;
      return;
    }
    std::memcpy(key_.data() + key_length_, piece.data(), piece.size());
    key_length_ += piece.size();
  }

  // A key of a record or position object: which field comes next.
  bool take_key(error_code& ec) {
    const std::string_view key =
        key_long_ ? std::string_view() : std::string_view(key_.data(), key_length_);
    const bool in_record = depth_ == 2;
    const auto fields =
        in_record ? std::span<const Slot>(kRecordFields) : std::span<const Slot>(kGridFields);
    Slot& next = in_record ? record_next_ : grid_next_;
    std::uint8_t& seen = in_record ? record_seen_ : grid_seen_;
    next = Slot::Ignored;
    for (std::size_t i = 0; i < fields.size(); ++i) {
      if (!key_long_ && key == field_name(fields[i])) {
        if ((seen & (1u << i)) != 0) {
          return fail("duplicate field `" + std::string(key) + "`", Token::String, ec);
        }
        seen = static_cast<std::uint8_t>(seen | (1u << i));
        next = fields[i];
        break;
      }
    }
    return true;
  }

  void open_number() {
    if (!number_open_) {
      number_open_ = true;
      number_slot_ = begin_value();
      number_.clear();
    }
  }

  bool end_number(string_view piece, error_code& ec) {
    open_number();
    number_open_ = false;
    if (number_slot_ == Slot::Ignored) {
      return true;
    }
    number_.append(piece);
    switch (number_slot_) {
      case Slot::Frame:
        if (const auto value = number_.to_u64()) {
          record_.frame = *value;
          return true;
        }
        break;
      case Slot::ClusterRadius:
        record_.cluster_radius = number_.to_f32();
        return true;
      case Slot::Fd:
        record_.fractal_dimension = number_.to_f32();
        return true;
      case Slot::X:
      case Slot::Y:
        if (const auto value = number_.to_i32()) {
          (number_slot_ == Slot::X ? grid_.x : grid_.y) = *value;
          return true;
        }
        break;
      default:
        break;
    }
    // An integer where an integer belongs is a value out of range; anything
    // else is a number of the wrong kind.
    const bool integer_field =
        number_slot_ == Slot::Frame || number_slot_ == Slot::X || number_slot_ == Slot::Y;
    const bool out_of_range = integer_field && number_.is_integer();
    return fail(std::string(out_of_range ? "invalid value: " : "invalid type: ") +
                    (number_.is_integer() ? "integer `" : "floating point `") + number_.display() +
                    "`, expected " + std::string(expected(number_slot_)),
                Token::Number, ec);
  }

  bool fail(std::string message, Token token, error_code& ec) {
    failure = Failure{std::move(message), token};
    ec = boost::json::error::syntax;
    return false;
  }

  // 0 outside the top-level array, 1 inside it, 2 inside a record, 3 inside
  // its position; values of unknown keys are skipped whole, `skip_` counting
  // the arrays and objects open inside them.
  int depth_ = 0;
  std::size_t skip_ = 0;
  // Which of the open arrays and objects, outermost first, are objects.
  std::bitset<kMaxDepth> objects_;
  std::size_t open_ = 0;

  bool record_is_object_ = false;
  std::uint8_t record_seen_ = 0;
  std::size_t record_count_ = 0;
  Slot record_next_ = Slot::Ignored;
  history_record<lattice::square_point> record_;

  bool grid_is_object_ = false;
  std::uint8_t grid_seen_ = 0;
  std::size_t grid_count_ = 0;
  Slot grid_next_ = Slot::Ignored;
  lattice::square_point grid_;

  // The key being read; a key longer than any field name matches none.
  std::array<char, 16> key_{};
  std::size_t key_length_ = 0;
  bool key_long_ = false;

  bool string_open_ = false;
  Slot string_slot_ = Slot::Ignored;
  std::string string_shown_;
  bool string_cut_ = false;

  bool number_open_ = false;
  Slot number_slot_ = Slot::Ignored;
  JsonNumber number_;
};

boost::json::parse_options strict_options() {
  boost::json::parse_options options;
  options.max_depth = kMaxDepth;
  options.allow_comments = false;
  options.allow_trailing_commas = false;
  options.allow_invalid_utf8 = false;
  return options;
}

std::string describe_byte(unsigned char byte) {
  if (byte > 0x20 && byte < 0x7f) {
    return std::string("unexpected character `") + static_cast<char>(byte) + "`";
  }
  constexpr char kHex[] = "0123456789ABCDEF";
  return std::string("unexpected byte 0x") + kHex[byte >> 4] + kHex[byte & 0xf];
}

std::string describe_parse_error(const error_code& ec, std::string_view piece, std::size_t offset) {
  namespace json = boost::json;
  if (ec == json::error::incomplete) {
    return "unexpected end of input";
  }
  if (ec == json::error::too_deep) {
    return "nested more than 127 levels deep";
  }
  if (ec == json::error::exponent_overflow) {
    return "number exponent out of range";
  }
  if (ec == json::error::expected_hex_digit || ec == json::error::illegal_leading_surrogate ||
      ec == json::error::illegal_trailing_surrogate) {
    return "invalid unicode escape";
  }
  if (ec == json::error::syntax) {
    return offset < piece.size() ? describe_byte(static_cast<unsigned char>(piece[offset]))
                                 : "unexpected end of input";
  }
  return ec.message();
}

}  // namespace

std::string JsonReadError::describe() const {
  if (!position) {
    return message;
  }
  return message + " at line " + std::to_string(position->line) + " column " +
         std::to_string(position->column);
}

struct FullDataJsonParser::State {
  boost::json::basic_parser<HistoryHandler> parser{strict_options()};
  std::optional<JsonReadError> error;
  // Bytes fed before the current piece, and the line that the next byte is on
  // with the offset where that line starts.
  std::uint64_t base = 0;
  std::uint64_t line = 1;
  std::uint64_t line_start = 0;
  // Where the lines before the current one start, latest first.
  std::array<std::uint64_t, 3> earlier_line_starts{};
  // The last byte other than whitespace before the current piece, 0 if none.
  char last_token_byte = 0;
  // The last bytes before the current piece, oldest first.
  std::array<char, 16> tail{};
  std::size_t tail_size = 0;
  // How many backslashes in a row end just before the oldest byte of `tail`,
  // so that a run of any length is counted whole (escaped or not is its parity).
  std::uint64_t backslashes_before_tail = 0;

  // The byte `back` places before offset `offset` of the current piece, if kept.
  std::optional<unsigned char> byte_before(std::string_view piece, std::size_t offset,
                                           std::size_t back) const {
    if (back <= offset) {
      return static_cast<unsigned char>(piece[offset - back]);
    }
    const std::size_t into_tail = back - offset;
    if (into_tail > tail_size) {
      return std::nullopt;
    }
    return static_cast<unsigned char>(tail[tail_size - into_tail]);
  }

  // How many backslashes in a row end `back` places before offset `offset` of
  // the current piece, that byte included.
  std::uint64_t backslash_run(std::string_view piece, std::size_t offset, std::size_t back) const {
    std::uint64_t run = 0;
    for (;; ++back) {
      const auto byte = byte_before(piece, offset, back);
      if (!byte) {
        return run + (tail_size == tail.size() ? backslashes_before_tail : 0);
      }
      if (*byte != '\\') {
        return run;
      }
      ++run;
    }
  }

  // How many bytes before `offset` the UTF-8 sequence that failed there
  // begins. The parser checks a sequence lying wholly in one piece at once and
  // reports its first byte, but one cut by the end of a piece only once it is
  // complete, reporting a later byte; this moves the latter report to the
  // first byte as well, so the result does not depend on the cuts.
  std::size_t broken_sequence_start(std::string_view piece, std::size_t offset) const {
    // A sequence cut by the end of a piece is gathered, whatever its bytes,
    // and checked in the piece where it completes, the report falling on that
    // piece's first byte: look there for the earliest lead byte of an earlier
    // piece whose sequence reaches into this one.
    if (offset != 0) {
      return 0;
    }
    for (std::size_t back = 3; back >= 1; --back) {
      const auto byte = byte_before(piece, offset, back);
      if (byte && *byte >= 0xc2 && *byte <= 0xf4) {
        const std::size_t length = *byte >= 0xf0 ? 4 : *byte >= 0xe0 ? 3 : 2;
        if (length > back) {
          return back;
        }
      }
    }
    return 0;
  }

  // How many bytes after `offset` the first wrong letter of a literal lies,
  // or 0. The parser checks a literal lying wholly in one piece at once and
  // reports its first letter, but one cut by the end of a piece letter by
  // letter, reporting the wrong one; this moves the former report to the
  // wrong letter as well. A letter is reported at the start of a literal only
  // where a value may begin: at the start, after "[" or ":", or after "," in
  // an array; elsewhere it is misplaced as a whole.
  std::size_t broken_literal_letter(std::string_view piece, std::size_t offset) const {
    if (offset >= piece.size()) {
      return 0;
    }
    std::string_view literal;
    switch (piece[offset]) {
      case 't':
        literal = "true";
        break;
      case 'f':
        literal = "false";
        break;
      case 'n':
        literal = "null";
        break;
      default:
        return 0;
    }
    if (piece.size() - offset < literal.size()) {
      return 0;
    }
    char before = last_token_byte;
    for (std::size_t i = offset; i > 0; --i) {
      const char c = piece[i - 1];
      if (c != ' ' && c != '\t' && c != '\n' && c != '\r') {
        before = c;
        break;
      }
    }
    const bool value_may_begin = before == 0 || before == '[' || before == ':' ||
                                 (before == ',' && parser.handler().in_array());
    if (!value_may_begin) {
      return 0;
    }
    for (std::size_t i = 1; i < literal.size(); ++i) {
      if (piece[offset + i] != literal[i]) {
        return i;
      }
    }
    return 0;
  }

  // How many bytes before `offset` the broken \u escape begins (the first of
  // a surrogate pair), or 0 when none is seen. The parser reports an escape
  // checked whole at one byte and one cut by a piece's end at another.
  std::size_t broken_escape_start(std::string_view piece, std::size_t offset) const {
    const auto is = [&](std::size_t back, char c) {
      const auto byte =
          back == 0 ? (offset < piece.size()
                           ? std::optional<unsigned char>(static_cast<unsigned char>(piece[offset]))
                           : std::nullopt)
                    : byte_before(piece, offset, back);
      return byte && *byte == static_cast<unsigned char>(c);
    };
    // The escape the failure lies in: the earliest "\u" in reach whose four
    // digit places, or the byte just after them, hold the failure point. The
    // parser stops at a broken escape's bad digit when the input is cut there
    // and up to a few digits later when all four are at hand, so a "\u"
    // standing among those digits is one of them, not an escape of its own.
    // A backslash after an odd run of them is an escaped one, and no escape.
    const auto escape_at = [&](std::size_t back) {
      return is(back, '\\') && is(back - 1, 'u') && backslash_run(piece, offset, back + 1) % 2 == 0;
    };
    std::size_t start = 0;
    for (std::size_t back = 6; back >= 2 && start == 0; --back) {
      if (escape_at(back)) {
        start = back;
      }
    }
    for (std::size_t back = 1; back <= 11 && start == 0; ++back) {
      if (escape_at(back)) {
        start = back;
      }
    }
    if (start == 0) {
      return 0;
    }
    // The escape before it, when it is a leading surrogate, is the unpaired
    // one; unless its backslash is itself escaped, by an odd run before it.
    const std::uint64_t run = backslash_run(piece, offset, start + 7);
    if (run % 2 == 0 && is(start + 6, '\\') && is(start + 5, 'u') &&
        (is(start + 4, 'd') || is(start + 4, 'D'))) {
      for (const char c : {'8', '9', 'a', 'b', 'A', 'B'}) {
        if (is(start + 3, c)) {
          return start + 6;
        }
      }
    }
    return start;
  }

  // Position of the byte at `offset`, which lies before the end of `piece`
  // (or just past it), and at most a few bytes before its start.
  TextPosition position_at(std::uint64_t offset, std::string_view piece) const {
    std::uint64_t at_line = line;
    std::uint64_t start = line_start;
    // A report moved back to the start of a UTF-8 sequence may lie a few lines up.
    for (std::size_t k = 0; k < earlier_line_starts.size() && offset < start && at_line > 1; ++k) {
      --at_line;
      start = earlier_line_starts[k];
    }
    if (offset > base) {
      const std::size_t end =
          static_cast<std::size_t>(std::min<std::uint64_t>(offset - base, piece.size()));
      for (std::size_t i = 0; i < end; ++i) {
        if (piece[i] == '\n') {
          ++at_line;
          start = base + i + 1;
        }
      }
    }
    return {at_line, offset - start + 1};
  }

  void advance(std::string_view piece) {
    const char* begin = piece.data();
    const char* end = begin + piece.size();
    for (const char* p = begin; p != end;) {
      const void* found = std::memchr(p, '\n', static_cast<std::size_t>(end - p));
      if (found == nullptr) {
        break;
      }
      p = static_cast<const char*>(found) + 1;
      ++line;
      std::copy_backward(earlier_line_starts.begin(), earlier_line_starts.end() - 1,
                         earlier_line_starts.end());
      earlier_line_starts[0] = line_start;
      line_start = base + static_cast<std::uint64_t>(p - begin);
    }
    base += piece.size();
    for (std::size_t i = piece.size(); i > 0; --i) {
      const char c = piece[i - 1];
      if (c != ' ' && c != '\t' && c != '\n' && c != '\r') {
        last_token_byte = c;
        break;
      }
    }
    // The run of backslashes that will end just before the tail's oldest byte.
    const std::size_t combined = tail_size + piece.size();
    if (combined > tail.size()) {
      const auto at = [&](std::size_t j) { return j < tail_size ? tail[j] : piece[j - tail_size]; };
      std::uint64_t run = 0;
      std::size_t j = combined - tail.size();
      while (j > 0 && at(j - 1) == '\\') {
        ++run;
        --j;
      }
      if (j == 0 && tail_size == tail.size()) {
        run += backslashes_before_tail;
      }
      backslashes_before_tail = run;
    }
    for (const char c : piece.substr(piece.size() - std::min(piece.size(), tail.size()))) {
      if (tail_size == tail.size()) {
        std::copy(tail.begin() + 1, tail.end(), tail.begin());
        --tail_size;
      }
      tail[tail_size++] = c;
    }
  }

  // The error that stopped the parser at `offset` of `piece`.
  JsonReadError error_at(const error_code& ec, std::string_view piece, std::size_t offset) const {
    const auto& failure = parser.handler().failure;
    if (!failure) {
      if (ec == boost::json::error::syntax) {
        if (const std::size_t back = broken_sequence_start(piece, offset); back > 0) {
          return {describe_byte(*byte_before(piece, offset, back)),
                  position_at(base + offset - back, piece)};
        }
        if (const std::size_t ahead = broken_literal_letter(piece, offset); ahead > 0) {
          return {describe_byte(static_cast<unsigned char>(piece[offset + ahead])),
                  position_at(base + offset + ahead, piece)};
        }
      }
      namespace json = boost::json;
      if (ec == json::error::expected_hex_digit || ec == json::error::illegal_leading_surrogate ||
          ec == json::error::illegal_trailing_surrogate) {
        if (const std::size_t back = broken_escape_start(piece, offset); back > 0) {
          return {"invalid unicode escape", position_at(base + offset - back, piece)};
        }
      }
      return {describe_parse_error(ec, piece, offset), position_at(base + offset, piece)};
    }
    std::uint64_t last = base + offset;
    const bool at_first_letter =
        offset < piece.size() && piece[offset] != 'e' && piece[offset] != 'l';
    switch (failure->token) {
      case Token::Bracket:
      case Token::String:
        break;
      case Token::Number:
        // The parser has just passed the number's last character.
        last -= 1;
        break;
      case Token::Null:
      case Token::True:
        // The parser is at the first letter when the literal lies wholly in
        // this piece, at its last letter when it began in an earlier one.
        last += at_first_letter ? 3 : 0;
        break;
      case Token::False:
        last += at_first_letter ? 4 : 0;
        break;
    }
    return {failure->message, position_at(last, piece)};
  }
};

FullDataJsonParser::FullDataJsonParser() : state_(std::make_unique<State>()) {}
FullDataJsonParser::~FullDataJsonParser() = default;
FullDataJsonParser::FullDataJsonParser(FullDataJsonParser&&) noexcept = default;
FullDataJsonParser& FullDataJsonParser::operator=(FullDataJsonParser&&) noexcept = default;

bool FullDataJsonParser::feed(std::string_view piece) {
  State& s = *state_;
  if (s.error) {
    return false;
  }
  error_code ec;
  const std::size_t used = s.parser.write_some(true, piece.data(), piece.size(), ec);
  if (ec) {
    s.error = s.error_at(ec, piece, used);
    return false;
  }
  if (used < piece.size()) {
    // The document ended and something other than whitespace follows.
    s.error = JsonReadError{"trailing characters", s.position_at(s.base + used, piece)};
    return false;
  }
  s.advance(piece);
  return true;
}

std::variant<std::vector<lattice::square_point>, JsonReadError> FullDataJsonParser::finish() {
  State& s = *state_;
  if (!s.error) {
    static constexpr char kNothing = 0;
    error_code ec;
    const std::size_t used = s.parser.write_some(false, &kNothing, 0, ec);
    if (ec) {
      s.error = s.error_at(ec, std::string_view(), used);
    }
  }
  if (s.error) {
    return *s.error;
  }
  return std::move(s.parser.handler().points);
}

std::variant<std::vector<lattice::square_point>, JsonReadError> parse_full_data_json(
    std::string_view text) {
  FullDataJsonParser parser;
  parser.feed(text);
  return parser.finish();
}

dla::expected<std::vector<lattice::square_point>> read_full_data_json(file::input_file& file) {
  FullDataJsonParser parser;
  auto fed = file.feed([&](std::string_view piece) { return parser.feed(piece); });
  if (!fed) return unexpected(std::move(fed).error());
  auto result = parser.finish();
  if (auto* points = std::get_if<std::vector<lattice::square_point>>(&result)) {
    return std::move(*points);
  }
  return unexpected(error(std::get<JsonReadError>(result).describe()));
}

}  // namespace dla::io
