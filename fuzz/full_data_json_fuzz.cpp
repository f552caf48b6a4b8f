// Fuzz target of the full-data JSON reader. Whatever the bytes, the reader
// returns points or an error with a message; and the streaming parser gives
// the same outcome wherever the text is cut into pieces.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "dla/io/history_json.hpp"
#include "fuzz_check.hpp"

namespace {

using Outcome = std::variant<std::vector<dla::lattice::square_point>, dla::io::JsonReadError>;

std::string show(const Outcome& outcome) {
  if (const auto* e = std::get_if<dla::io::JsonReadError>(&outcome))
    return "error: " + e->describe();
  return std::to_string(std::get<std::vector<dla::lattice::square_point>>(outcome).size()) +
         " points";
}

bool same(const Outcome& a, const Outcome& b) {
  if (a.index() != b.index()) return false;
  if (const auto* e = std::get_if<dla::io::JsonReadError>(&a))
    return e->describe() == std::get<dla::io::JsonReadError>(b).describe();
  return std::get<std::vector<dla::lattice::square_point>>(a) ==
         std::get<std::vector<dla::lattice::square_point>>(b);
}

Outcome streamed(const std::vector<std::string_view>& pieces) {
  dla::io::FullDataJsonParser parser;
  bool going = true;
  for (const auto piece : pieces) {
    const bool accepted = parser.feed(piece);
    if (!going) fuzzcheck::require(!accepted, "feed accepted a piece after a failure");
    going = going && accepted;
  }
  Outcome outcome = parser.finish();
  if (!going)
    fuzzcheck::require(std::holds_alternative<dla::io::JsonReadError>(outcome),
                       "finish() succeeded after a failed feed");
  return outcome;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);

  const Outcome whole = dla::io::parse_full_data_json(text);
  if (const auto* e = std::get_if<dla::io::JsonReadError>(&whole)) {
    fuzzcheck::require(!e->message.empty(), "an error without a message");
    const std::string described = e->describe();
    fuzzcheck::require(described.find('\n') == std::string::npos,
                       "a description of more than one line", described);
    if (e->position) {
      // Positions count from 1 and never lie beyond the end of the text.
      fuzzcheck::require(e->position->line >= 1 && e->position->column >= 1,
                         "a position below line 1 column 1", described);
      std::uint64_t lines = 1;
      for (const char c : text) lines += c == '\n';
      fuzzcheck::require(e->position->line <= lines, "a line beyond the text", described);
    }
  } else {
    // A valid history is an array, so its text holds at least "[]".
    fuzzcheck::require(text.find('[') != std::string_view::npos, "points without an array");
  }

  const Outcome in_pieces = streamed(fuzzcheck::pieces(text, 48));
  fuzzcheck::require(same(whole, in_pieces), "pieces change the outcome",
                     show(whole) + " / " + show(in_pieces));
  if (size <= 2048) {
    std::vector<std::string_view> single;
    for (std::size_t i = 0; i < size; ++i) single.push_back(text.substr(i, 1));
    const Outcome bytewise = streamed(single);
    fuzzcheck::require(same(whole, bytewise), "single bytes change the outcome",
                       show(whole) + " / " + show(bytewise));
  }
  return 0;
}
