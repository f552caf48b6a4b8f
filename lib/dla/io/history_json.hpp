// The full-data JSON reader of `tools`: a history of history_record records, of
// which it keeps the positions in file order.
//
// The document is validated while it streams through, piece by piece, so the
// memory a read needs grows with the points kept, not with the size of the
// file. Accepted: strict JSON in UTF-8, nested at most 127 levels deep, whose
// top-level value is an array of records; each record is an object with the
// keys "frame", "cluster_radius", "fd" and "position" (any order, each once,
// other keys skipped whatever their value) or an array of exactly those four
// values in that order; a position is an object with "x" and "y" or an array
// of the two.
//
// Problems are reported with the line and column where they were found: both
// count from 1, columns in bytes. The position is that of the last byte of the
// token at fault (the closing quote of a key or string, the last character of
// a number or literal, the bracket of an array or object that is misplaced,
// too short or lacks a field); for malformed JSON that of the offending byte
// (the first byte of a broken UTF-8 sequence, the backslash of a broken \u
// escape or of the first half of an unpaired surrogate pair), or just past the
// last byte when the input ends too early. Numbers are accepted whatever their
// size, except that an exponent beyond 2147483647 is refused.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "dla/error/expected.hpp"
#include "dla/file/input_file.hpp"
#include "dla/lattice/square_point.hpp"

namespace dla::io {

struct TextPosition {
  std::uint64_t line = 1;
  std::uint64_t column = 1;

  friend bool operator==(const TextPosition&, const TextPosition&) = default;
};

// Why a history could not be read: malformed JSON, a document of the wrong
// shape (with its position), or a failed read of the file (without one).
struct JsonReadError {
  std::string message;  // such as "missing field `frame`"
  std::optional<TextPosition> position;

  // "missing field `frame` at line 1 column 20".
  std::string describe() const;
};

// Reads one history from consecutive pieces of its text. The pieces may be
// cut anywhere, even inside a token; the result does not depend on where.
class FullDataJsonParser {
 public:
  FullDataJsonParser();
  ~FullDataJsonParser();
  FullDataJsonParser(FullDataJsonParser&&) noexcept;
  FullDataJsonParser& operator=(FullDataJsonParser&&) noexcept;

  // Parses the next piece. False once the text has failed; the failure is then
  // returned by finish() and later pieces are ignored.
  bool feed(std::string_view piece);
  // Ends the text: the positions of all records, or the first problem found.
  std::variant<std::vector<lattice::square_point>, JsonReadError> finish();

 private:
  struct State;
  std::unique_ptr<State> state_;
};

// A whole history held in memory.
std::variant<std::vector<lattice::square_point>, JsonReadError> parse_full_data_json(
    std::string_view text);

// An open history file, read in pieces of 64 KiB. The error is the
// description of the JSON error (describe()), or the OS error of a failed
// read with its code.
dla::expected<std::vector<lattice::square_point>> read_full_data_json(file::input_file& file);

}  // namespace dla::io
