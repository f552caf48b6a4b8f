// Fuzz target of the positions CSV reader. Whatever the bytes, the reader
// returns points or an error with a description, never an open failure (no
// file is involved); and the streaming parser gives the same outcome whether
// the bytes arrive at once, one by one or in pieces of any size.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "fuzz_check.hpp"
#include "tools/csv_reader.hpp"

namespace {

using Outcome = std::variant<std::vector<tools::Grid2D>, tools::CsvReadError>;

std::string show(const Outcome& outcome) {
  if (const auto* e = std::get_if<tools::CsvReadError>(&outcome)) return "error: " + e->description;
  return std::to_string(std::get<std::vector<tools::Grid2D>>(outcome).size()) + " points";
}

bool same(const Outcome& a, const Outcome& b) {
  if (a.index() != b.index()) return false;
  if (const auto* e = std::get_if<tools::CsvReadError>(&a)) {
    const auto& f = std::get<tools::CsvReadError>(b);
    return e->description == f.description && e->open_failed == f.open_failed;
  }
  const auto& p = std::get<std::vector<tools::Grid2D>>(a);
  const auto& q = std::get<std::vector<tools::Grid2D>>(b);
  if (p.size() != q.size()) return false;
  for (std::size_t i = 0; i < p.size(); ++i)
    if (p[i].x != q[i].x || p[i].y != q[i].y) return false;
  return true;
}

Outcome streamed(const std::vector<std::string_view>& pieces) {
  tools::PositionsCsvParser parser;
  bool going = true;
  for (const auto piece : pieces) {
    const bool accepted = parser.feed(piece);
    // Once the parser has failed it stays failed.
    if (!going) fuzzcheck::require(!accepted, "feed accepted a piece after a failure");
    going = going && accepted;
  }
  const bool finished = parser.finish();
  fuzzcheck::require(finished == !parser.error().has_value(), "finish() disagrees with error()");
  if (!going) fuzzcheck::require(!finished, "finish() succeeded after a failed feed");
  if (parser.error()) return *parser.error();
  return std::move(parser.points());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);

  const Outcome whole = tools::parse_positions_csv(bytes);
  if (const auto* e = std::get_if<tools::CsvReadError>(&whole)) {
    fuzzcheck::require(!e->description.empty(), "an error without a description");
    fuzzcheck::require(!e->open_failed, "an open failure without a file");
    fuzzcheck::require(e->description.find('\n') == std::string::npos,
                       "a description of more than one line", e->description);
  } else {
    // Every data record is one point and the header is a record too, so
    // there are never more points than line breaks (the last record may end
    // without one).
    std::size_t breaks = 0;
    for (const char c : bytes) breaks += c == '\n' || c == '\r';
    fuzzcheck::require(std::get<std::vector<tools::Grid2D>>(whole).size() <= breaks,
                       "more points than records");
  }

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
