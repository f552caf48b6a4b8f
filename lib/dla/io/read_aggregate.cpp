// read_aggregate: the first line decides the kind, then the bytes already
// read and the rest of the file go to that kind's reader.
#include "dla/io/read_aggregate.hpp"

#include <charconv>
#include <cmath>
#include <optional>
#include <string>
#include <utility>
#include <variant>

#include "dla/file/input_file.hpp"
#include "dla/io/history_json.hpp"
#include "dla/io/positions_csv.hpp"

namespace dla::io {

namespace {

// A box-count table is a few hundred rows; anything far larger is not one.
constexpr std::size_t kMaxTableBytes = std::size_t{64} << 20;

// Exactly the white space that JSON allows between tokens; decide() uses it to look past leading
// blanks for the opening bracket.
bool is_space(char c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// The fields of one CSV line, with the surrounding quotes of a quoted field
// removed (headers of the kinds recognised hold no quotes of their own).
std::vector<std::string_view> fields_of(std::string_view line) {
  // The views point into the text behind line, which must outlive them. An empty line gives one
  // empty field, and "w," gives two, the second empty.
  std::vector<std::string_view> out;
  std::size_t start = 0;
  for (;;) {
    const std::size_t comma = line.find(',', start);
    std::string_view field =
        line.substr(start, comma == std::string_view::npos ? line.npos : comma - start);
    // Two bytes are required because a lone quote is both front and back, and the length below
    // would wrap.
    if (field.size() >= 2 && field.front() == '"' && field.back() == '"') {
      field = field.substr(1, field.size() - 2);
    }
    out.push_back(field);
    if (comma == std::string_view::npos) return out;
    start = comma + 1;
  }
}

// Names must match exactly, case and spaces included.
bool has(const std::vector<std::string_view>& fields, std::string_view name) {
  for (std::string_view f : fields) {
    if (f == name) return true;
  }
  return false;
}

// A whole box-count table, already in memory.
dla::expected<std::vector<box_count_row>> parse_table(std::string_view text) {
  std::vector<box_count_row> rows;
  std::size_t w_column = 0, n_column = 0, columns = 0;
  bool header = true;
  std::size_t line_number = 0;
  std::size_t at = 0;
  while (at < text.size()) {
    std::size_t end = text.find_first_of("\r\n", at);
    if (end == std::string_view::npos) end = text.size();
    const std::string_view line = text.substr(at, end - at);
    ++line_number;
    at = end + (end + 1 < text.size() && text[end] == '\r' && text[end + 1] == '\n' ? 2 : 1);
    if (line.empty()) {
      continue;
    }
    const std::vector<std::string_view> fields = fields_of(line);
    if (header) {
      for (std::size_t i = 0; i < fields.size(); ++i) {
        if (fields[i] == "w") w_column = i;
        if (fields[i] == "n_occupied") n_column = i;
      }
      columns = fields.size();
      header = false;
      continue;
    }
    const std::string where = " at line " + std::to_string(line_number);
    if (fields.size() != columns) {
      return dla::unexpected(dla::error("box-count table: the row has " +
                                        std::to_string(fields.size()) + " fields, the header " +
                                        std::to_string(columns) + where));
    }
    box_count_row row;
    const std::string_view w = fields[w_column], n = fields[n_column];
    const auto w_read = std::from_chars(w.data(), w.data() + w.size(), row.w);
    if (w_read.ec != std::errc() || w_read.ptr != w.data() + w.size() || !std::isfinite(row.w) ||
        !(row.w > 0)) {
      return dla::unexpected(dla::error("box-count table: the box side w \"" + std::string(w) +
                                        "\" is not a finite number above 0" + where));
    }
    const auto n_read = std::from_chars(n.data(), n.data() + n.size(), row.n_occupied);
    if (n_read.ec != std::errc() || n_read.ptr != n.data() + n.size()) {
      return dla::unexpected(dla::error("box-count table: the count n_occupied \"" +
                                        std::string(n) + "\" is not a whole number" + where));
    }
    rows.push_back(row);
  }
  return rows;
}

space::aggregate aggregate_of(std::vector<lattice::square_point>& xy,
                              const std::vector<std::int32_t>* z) {
  space::aggregate out;
  // The lattice whose dimension is the number of coordinate columns found.
  out.kind = *space::lattice_of_dim(z != nullptr ? 3 : 2);
  out.points.resize(xy.size());
  for (std::size_t i = 0; i < xy.size(); ++i) {
    out.points[i] = space::site{xy[i].x, xy[i].y, z != nullptr ? (*z)[i] : 0};
  }
  std::vector<lattice::square_point>().swap(xy);
  return out;
}

// The reader of one input: its first line decides which of the three readers
// takes the bytes, the ones held back until then first.
class aggregate_reader {
 public:
  bool feed(std::string_view piece) {
    if (std::holds_alternative<std::monostate>(reader_)) {
      head_.append(piece);
      if (head_.find_first_of("\r\n") == std::string::npos && head_.size() < file::kFilePieceSize) {
        return true;
      }
      if (!decide()) return false;
      std::string held;
      held.swap(head_);
      return pass(held);
    }
    return pass(piece);
  }

  dla::expected<stored_aggregate> finish() {
    if (failure_) return dla::unexpected(*failure_);
    if (std::holds_alternative<std::monostate>(reader_)) {
      if (!decide()) return dla::unexpected(*failure_);
      std::string held;
      held.swap(head_);
      // A history keeps its failure in its parser, which reports it below.
      if (!pass(held) && failure_) return dla::unexpected(*failure_);
    }
    stored_aggregate out;
    if (auto* csv = std::get_if<PositionsCsvParser>(&reader_)) {
      if (!csv->finish()) return dla::unexpected(*csv->failure());
      out.kind = stored_kind::positions;
      out.particles = aggregate_of(csv->points(), csv->has_z() ? &csv->z_values() : nullptr);
    } else if (auto* json = std::get_if<FullDataJsonParser>(&reader_)) {
      auto points = json->finish();
      if (auto* e = std::get_if<JsonReadError>(&points)) {
        return dla::unexpected(dla::error("full-data JSON history: " + e->describe()));
      }
      out.kind = stored_kind::history;
      out.particles = aggregate_of(std::get<0>(points), nullptr);
    } else {
      auto rows = parse_table(table_text_);
      if (!rows) return dla::unexpected(rows.error());
      out.kind = stored_kind::box_count_table;
      out.table = std::move(rows).value();
    }
    return out;
  }

  // The error that stopped the reading.
  const std::optional<dla::error>& failure() const { return failure_; }

 private:
  // An empty tag that marks the table choice in the variant; the bytes themselves collect in
  // table_text_.
  struct table_text {};

  // Returns false so that a caller can store the error and stop in one statement.
  bool fail(std::string message) {
    failure_ = dla::error(std::move(message));
    return false;
  }

  // Chooses the reader from the held bytes without consuming them. The tests run in order: an
  // opening bracket means JSON, then the table's names, then the coordinate names, so a header
  // with both w, n_occupied and x, y is read as a table.
  bool decide() {
    std::size_t first = 0;
    while (first < head_.size() && is_space(head_[first])) ++first;
    if (first == head_.size()) {
      return fail(head_.empty() ? "empty file" : "holds only white space");
    }
    if (head_[first] == '[') {
      reader_.emplace<FullDataJsonParser>();
      return true;
    }
    // Without a line end find_first_of gives npos, and the whole of head_ is the line. The names
    // are views into head_, which stays untouched until this function returns.
    const std::string_view line = std::string_view(head_).substr(0, head_.find_first_of("\r\n"));
    const std::vector<std::string_view> names = fields_of(line);
    if (has(names, "w") && has(names, "n_occupied")) {
      reader_.emplace<table_text>();
      return true;
    }
    if ((has(names, "x") && has(names, "y")) || (has(names, "r0") && has(names, "r1"))) {
      reader_.emplace<PositionsCsvParser>(PositionsCsvParser::columns::lattice);
      return true;
    }
    return fail(kUnknownInput);
  }

  // Hands bytes to the reader in use; decide() must have succeeded before, as everything that is
  // not one of the two parsers is taken for table text.
  bool pass(std::string_view piece) {
    if (auto* csv = std::get_if<PositionsCsvParser>(&reader_)) {
      if (csv->feed(piece)) return true;
      // Copied out of the parser because finish() looks at failure_ before it looks at the reader.
      failure_ = *csv->failure();
      return false;
    }
    if (auto* json = std::get_if<FullDataJsonParser>(&reader_)) {
      // A failure is kept by the parser and returned by finish().
      return json->feed(piece);
    }
    // Tested before appending, so the text held never exceeds the limit of 64 * 2^20 = 67108864
    // bytes.
    if (table_text_.size() + piece.size() > kMaxTableBytes) {
      return fail("box-count table: larger than any table `tools box-count` writes");
    }
    table_text_.append(piece);
    return true;
  }

  std::string head_;
  // monostate comes first, so a new reader starts out undecided without any constructor.
  std::variant<std::monostate, PositionsCsvParser, FullDataJsonParser, table_text> reader_;
  std::string table_text_;
  std::optional<dla::error> failure_;
};

}  // namespace

dla::expected<stored_aggregate> read_aggregate(const std::filesystem::path& path) {
  auto file = file::input_file::open(path);
  if (!file) return dla::unexpected(std::move(file).error());
  aggregate_reader reader;
  // The reader stops the loop at its first failure and keeps it for finish().
  auto fed = file->feed([&](std::string_view piece) { return reader.feed(piece); });
  if (!fed) return dla::unexpected(std::move(fed).error());
  return reader.finish();
}

// One feed is enough for any length: if the bytes are too few to decide, finish() does it. Empty
// input passes feed and then fails there as "empty file".
dla::expected<stored_aggregate> parse_aggregate(std::string_view bytes) {
  aggregate_reader reader;
  (void)reader.feed(bytes);  // a failure is kept and returned by finish()
  return reader.finish();
}

}  // namespace dla::io
