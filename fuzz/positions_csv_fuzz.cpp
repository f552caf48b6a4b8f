// Fuzz target of the positions CSV reader. Whatever the bytes, the reader
// returns points or an error with a description, never an open failure (no
// file is involved); and the streaming parser gives the same outcome whether
// the bytes arrive at once, one by one or in pieces of any size; and a plain
// second reading of the dialect, written here, accepts exactly the same files
// and finds the same points.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "dla/io/positions_csv.hpp"
#include "fuzz_check.hpp"

namespace {

using Outcome = dla::expected<std::vector<dla::lattice::square_point>>;

std::string show(const Outcome& outcome) {
  if (const auto* e = (outcome.has_value() ? nullptr : &outcome.error()))
    return "error: " + e->message;
  return std::to_string(outcome.value().size()) + " points";
}

bool same(const Outcome& a, const Outcome& b) {
  if (a.has_value() != b.has_value()) return false;
  if (const auto* e = (a.has_value() ? nullptr : &a.error())) {
    const auto& f = b.error();
    return e->message == f.message && e->os_code == f.os_code;
  }
  return a.value() == b.value();
}

Outcome streamed(const std::vector<std::string_view>& pieces) {
  dla::io::PositionsCsvParser parser;
  bool going = true;
  for (const auto piece : pieces) {
    const bool accepted = parser.feed(piece);
    // Once the parser has failed it stays failed.
    if (!going) fuzzcheck::require(!accepted, "feed accepted a piece after a failure");
    going = going && accepted;
  }
  const bool finished = parser.finish();
  fuzzcheck::require(finished == !parser.failure().has_value(),
                     "finish() disagrees with failure()");
  if (!going) fuzzcheck::require(!finished, "finish() succeeded after a failed feed");
  if (parser.failure()) return dla::unexpected(*parser.failure());
  return std::move(parser.points());
}

// A second, plain reading of the same dialect, written for this check: split
// the whole text into records, then find the columns and read the integers.
// It decides only whether the file reads and which points it holds.
std::optional<std::int32_t> reference_integer(const std::string& field) {
  std::uint64_t magnitude = 0;
  const auto add = [&](std::uint64_t base, int digit) {
    magnitude = std::min<std::uint64_t>(magnitude * base + static_cast<std::uint64_t>(digit),
                                        std::uint64_t{1} << 40);
  };
  bool negative = false;
  if (field.size() > 2 && field[0] == '0' && field[1] == 'x') {
    for (std::size_t i = 2; i < field.size(); ++i) {
      const char c = field[i];
      if (c >= '0' && c <= '9')
        add(16, c - '0');
      else if (c >= 'a' && c <= 'f')
        add(16, c - 'a' + 10);
      else if (c >= 'A' && c <= 'F')
        add(16, c - 'A' + 10);
      else
        return std::nullopt;
    }
  } else {
    std::size_t i = 0;
    if (!field.empty() && (field[0] == '+' || field[0] == '-')) {
      negative = field[0] == '-';
      i = 1;
    }
    if (i == field.size()) return std::nullopt;
    for (; i < field.size(); ++i) {
      if (field[i] < '0' || field[i] > '9') return std::nullopt;
      add(10, field[i] - '0');
    }
  }
  const std::int64_t value =
      negative ? -static_cast<std::int64_t>(magnitude) : static_cast<std::int64_t>(magnitude);
  if (value < INT32_MIN || value > INT32_MAX) return std::nullopt;
  return static_cast<std::int32_t>(value);
}

std::optional<std::vector<dla::lattice::square_point>> reference_read(std::string_view data) {
  if (!fuzzcheck::valid_utf8(data)) return std::nullopt;
  using Record = std::vector<std::string>;
  std::vector<Record> records;
  Record record;
  std::string field;
  enum class St { RecordStart, FieldStart, Unquoted, Quoted, QuoteInQuoted } st = St::RecordStart;
  const auto end_field = [&] {
    record.push_back(field);
    field.clear();
  };
  const auto end_record = [&] {
    end_field();
    records.push_back(record);
    record.clear();
  };
  for (const char c : data) {
    const bool eol = c == '\n' || c == '\r';
    switch (st) {
      case St::RecordStart:
        if (eol) break;  // blank lines hold no record
        st = St::FieldStart;
        [[fallthrough]];
      case St::FieldStart:
      case St::Unquoted:
        if (st == St::FieldStart && c == '"') {
          st = St::Quoted;
        } else if (c == ',') {
          end_field();
          st = St::FieldStart;
        } else if (eol) {
          end_record();
          st = St::RecordStart;
        } else {
          field += c;
          st = St::Unquoted;
        }
        break;
      case St::Quoted:
        if (c == '"')
          st = St::QuoteInQuoted;
        else
          field += c;
        break;
      case St::QuoteInQuoted:
        if (c == '"') {
          field += '"';
          st = St::Quoted;
        } else if (c == ',') {
          end_field();
          st = St::FieldStart;
        } else if (eol) {
          end_record();
          st = St::RecordStart;
        } else {
          field += c;
          st = St::Unquoted;
        }
        break;
    }
  }
  if (st == St::Quoted) return std::nullopt;  // a quote never closed
  if (st != St::RecordStart) end_record();

  std::vector<dla::lattice::square_point> points;
  if (records.size() <= 1) return points;
  const Record& header = records[0];
  std::size_t x_column = 0, y_column = 0, xs = 0, ys = 0;
  for (std::size_t i = 0; i < header.size(); ++i) {
    if (header[i] == "x") {
      x_column = i;
      ++xs;
    }
    if (header[i] == "y") {
      y_column = i;
      ++ys;
    }
  }
  if (xs != 1 || ys != 1) return std::nullopt;
  for (std::size_t r = 1; r < records.size(); ++r) {
    if (records[r].size() != header.size()) return std::nullopt;
    const auto x = reference_integer(records[r][x_column]);
    const auto y = reference_integer(records[r][y_column]);
    if (!x || !y) return std::nullopt;
    points.push_back({*x, *y});
  }
  return points;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);

  const Outcome whole = dla::io::parse_positions_csv(bytes);
  if (const auto* e = (whole.has_value() ? nullptr : &whole.error())) {
    fuzzcheck::require(!e->message.empty(), "an error without a description");
    fuzzcheck::require(e->os_code == 0, "an OS error without a file");
    fuzzcheck::require(e->message.find('\n') == std::string::npos,
                       "a description of more than one line", e->message);
  } else {
    // Every data record is one point and the header is a record too, so
    // there are never more points than line breaks (the last record may end
    // without one).
    std::size_t breaks = 0;
    for (const char c : bytes) breaks += c == '\n' || c == '\r';
    fuzzcheck::require(whole.value().size() <= breaks, "more points than records");
  }

  const auto reference = reference_read(bytes);
  fuzzcheck::require(reference.has_value() == whole.has_value(),
                     "the plain reading agrees on whether the file reads", show(whole));
  if (reference)
    fuzzcheck::require(same(whole, Outcome(*reference)), "the plain reading finds the same points",
                       show(whole) + " / " + std::to_string(reference->size()) + " points");

  const Outcome in_pieces = streamed(fuzzcheck::pieces(bytes, 64));
  fuzzcheck::require(same(whole, in_pieces), "pieces change the outcome",
                     show(whole) + " / " + show(in_pieces));
  if (size <= 4096) {
    std::vector<std::string_view> single;
    for (std::size_t i = 0; i < size; ++i) single.push_back(bytes.substr(i, 1));
    const Outcome bytewise = streamed(single);
    fuzzcheck::require(same(whole, bytewise), "single bytes change the outcome",
                       show(whole) + " / " + show(bytewise));
  }
  return 0;
}
