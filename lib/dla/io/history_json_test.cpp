// The full-data JSON reader: accepted histories, the descriptions and places
// of shape and syntax problems, and the same outcome for any cut of the input.
#include "dla/io/history_json.hpp"

#include <gtest/gtest.h>

#include <string>
#include <variant>
#include <vector>

namespace dla::io {
namespace {

using lattice::square_point;

using Points = std::vector<square_point>;

// The points, or the description of the failure.
std::variant<Points, std::string> outcome(const std::variant<Points, JsonReadError>& result) {
  // get_if yields null when the variant holds points, so the std::get below is reached only with
  // points present and cannot throw.
  if (const auto* error = std::get_if<JsonReadError>(&result)) {
    return error->describe();
  }
  return std::get<Points>(result);
}

std::variant<Points, JsonReadError> parse_in_pieces(std::string_view text, std::size_t piece) {
  FullDataJsonParser parser;
  for (std::size_t at = 0; at < text.size(); at += piece) {
    // A false return means the failure is already recorded; feeding more would change nothing.
    if (!parser.feed(text.substr(at, piece))) {
      break;
    }
  }
  // Needed on both ways out of the loop: it hands back a failure met by feed(), and it is also
  // where a text that merely stops too early, such as "[tru", is found incomplete.
  return parser.finish();
}

// One input with its required outcome. `name` becomes the last part of the test's name, so within
// one table it must be unique and made of letters, digits or underscores, as GoogleTest demands.
struct Case {
  std::string name;
  std::string text;
  // Has the same type as the result of outcome(), so a comparison fails when one side holds points
  // and the other a message, and messages must match to the last character, line and column
  // included.
  std::variant<Points, std::string> expected;
};

// GoogleTest finds this overload through the namespace of Case and uses it to print the parameter,
// which keeps long or non-UTF-8 inputs out of the test output.
void PrintTo(const Case& c, std::ostream* out) {
  *out << c.name;
}

class FullDataJson : public testing::TestWithParam<Case> {};

// Every case is also read in pieces of every small size, so a token cut
// anywhere, even a number or a literal that fails, gives the same result and
// the same line and column.
TEST_P(FullDataJson, ReadsTheSameWhateverThePieces) {
  const Case& c = GetParam();
  EXPECT_EQ(outcome(parse_full_data_json(c.text)), c.expected);
  // Size 1 cuts between all bytes; the larger sizes move the cuts around. With 3, "[null]" arrives
  // as "[nu" and "ll]", so the reader must carry a half-read literal from one call to the next.
  for (std::size_t piece = 1; piece <= 9; ++piece) {
    EXPECT_EQ(outcome(parse_in_pieces(c.text, piece)), c.expected) << "pieces of " << piece;
  }
}

// 62 bytes long, which the expected columns rely on: in "[" + kRecord + ",]" the record fills
// columns 2 to 63, the comma is at 64 and the refused bracket at 65. It has to be defined above
// the tables, because objects in one source file are initialized in order of definition and the
// tables copy it.
const std::string kRecord = R"({"frame":0,"cluster_radius":0,"fd":0,"position":{"x":1,"y":2}})";

// A valid one-record history whose record carries `value` under an extra key.
std::string with_extra(const std::string& value) {
  // The prefix takes 63 bytes, so `value` starts at column 64; a quoted string has its first
  // content byte at 65. The value also sits two levels deep already, inside the history array and
  // the record. Changing this prefix shifts the columns expected in kSyntax.
  return R"([{"frame":0,"cluster_radius":0,"fd":0,"position":[1,2],"extra":)" + value + "}]";
}

// The innermost array is empty and the n-th opening bracket is n - 1 bytes after the start. Placed
// by with_extra, depth 125 reaches level 127 and is accepted; depth 126 fails at its last opening
// bracket, column 64 + 125 = 189.
std::string nested_arrays(std::size_t depth) {
  return std::string(depth, '[') + std::string(depth, ']');
}

// Well-formed JSON, accepted or refused for its shape. A missing field is reported at the closing
// brace, and when several are missing `frame` comes first, even if only `position` was given. A
// record array with too many elements is counted to its end before it is refused: the five-element
// case reports length 5 at the closing bracket, column 26. A long string is quoted up to 40
// characters, while its position is still that of the real closing quote: 1 + 1 + 50 + 1 = 53.
const std::vector<Case> kShapes = {
    {"EmptyHistory", "[]", Points{}},
    {"EmptyHistoryWithWhitespace", " \t\r\n[ ]\n\n", Points{}},
    {"ExampleHistory",
     "[\n"
     "  {\"frame\": 0, \"cluster_radius\": 0.0, \"fd\": 0.0, \"position\": {\"x\": 0, \"y\": 0}},\n"
     "  {\"position\": {\"y\": 0, \"x\": 1}, \"fd\": 1.0, \"frame\": 1, \"cluster_radius\": 1.0},\n"
     "  [2, 1.5, 1.25, [1, 1]]\n"
     "]\n",
     Points{{0, 0}, {1, 0}, {1, 1}}},
    {"DuplicatePointsStayInFileOrder", "[" + kRecord + "," + kRecord + ",[5,1,1,[-3,4]]]",
     Points{{1, 2}, {1, 2}, {-3, 4}}},
    {"ExtremeCoordinates",
     R"([[18446744073709551615,1e38,-1e-38,[-2147483648,2147483647]],[0,-0,-0.0,{"x":-0,"y":0}]])",
     Points{{-2147483647 - 1, 2147483647}, {0, 0}}},
    {"IntegerClusterRadius", R"([{"frame":3,"cluster_radius":2,"fd":1,"position":[0,0]}])",
     Points{{0, 0}}},
    {"HugeFloatsAreInfinite", R"([[0,1e39,-1e400,[0,0]]])", Points{{0, 0}}},
    {"EscapedKeysMatch",
     R"([{"fr\u0061me":0,"cluster_radius":0,"fd":0,"position":{"\u0078":5,"y":6}}])",
     Points{{5, 6}}},
    {"ExtraKeyWithNestedObject", with_extra(R"({"a":{"b":[1,{"frame":"no"}]},"x":null})"),
     Points{{1, 2}}},
    {"ExtraKeysOfAnyKind",
     R"([{"frame":0,"":1,"cluster_radius":0,"fd":0,"Frame":"x","position":{"z":[],"x":1,"y":2,"x2":{}},"position2":true}])",
     Points{{1, 2}}},
    {"RepeatedUnknownKeyIsFine",
     R"([{"k":1,"k":2,"frame":0,"cluster_radius":0,"fd":0,"position":[0,0]}])", Points{{0, 0}}},

    {"TopLevelObject", R"({"frame":0})",
     "invalid type: map, expected a sequence at line 1 column 1"},
    {"TopLevelNumber", "  17",
     "invalid type: integer `17`, expected a sequence at line 1 column 4"},
    {"TopLevelString", R"("abc")",
     "invalid type: string \"abc\", expected a sequence at line 1 column 5"},
    {"RecordOfWrongKind", "[\n 5]",
     "invalid type: integer `5`, expected struct HistoryLine at line 2 column 2"},
    {"RecordNull", "[null]", "invalid type: null, expected struct HistoryLine at line 1 column 5"},
    {"MissingFrame", R"([{"cluster_radius":0,"fd":0,"position":[0,0]}])",
     "missing field `frame` at line 1 column 45"},
    {"FirstMissingFieldReported", R"([{"position":[0,0]}])",
     "missing field `frame` at line 1 column 19"},
    {"MissingFd", R"([{"position":[0,0],"frame":0,"cluster_radius":1}])",
     "missing field `fd` at line 1 column 48"},
    {"MissingY", R"([{"frame":0,"cluster_radius":0,"fd":0,"position":{"x":1}}])",
     "missing field `y` at line 1 column 56"},
    {"DuplicateFrame", R"([{"frame":0,"frame":1}])", "duplicate field `frame` at line 1 column 19"},
    {"DuplicateX", R"([[0,0,0,{"x":1,"x":2,"y":3}]])", "duplicate field `x` at line 1 column 18"},
    {"NegativeFrame", R"([{"frame":-1}])",
     "invalid value: integer `-1`, expected u64 at line 1 column 12"},
    {"FractionalFrame", R"([{"frame":1.5}])",
     "invalid type: floating point `1.5`, expected u64 at line 1 column 13"},
    {"FrameWithExponent", R"([[1e0,0,0,[0,0]]])",
     "invalid type: floating point `1e0`, expected u64 at line 1 column 5"},
    {"FrameTooLarge", R"([[18446744073709551616,0,0,[0,0]]])",
     "invalid value: integer `18446744073709551616`, expected u64 at line 1 column 22"},
    {"FrameString", R"([{"frame":"0"}])",
     "invalid type: string \"0\", expected u64 at line 1 column 13"},
    {"FrameBoolean", R"([{"frame":true}])",
     "invalid type: boolean `true`, expected u64 at line 1 column 14"},
    {"FdFalse", R"([[0,0,false,[0,0]]])",
     "invalid type: boolean `false`, expected f32 at line 1 column 11"},
    {"ClusterRadiusNull", R"([[0,null,0,[0,0]]])",
     "invalid type: null, expected f32 at line 1 column 8"},
    {"ClusterRadiusArray", R"([[0,[1],0,[0,0]]])",
     "invalid type: sequence, expected f32 at line 1 column 5"},
    {"XOutOfRange", R"([[0,0,0,[2147483648,0]]])",
     "invalid value: integer `2147483648`, expected i32 at line 1 column 19"},
    {"YBelowRange", R"([[0,0,0,{"y":-2147483649,"x":0}]])",
     "invalid value: integer `-2147483649`, expected i32 at line 1 column 24"},
    {"FractionalX", R"([[0,0,0,[1.0,0]]])",
     "invalid type: floating point `1.0`, expected i32 at line 1 column 12"},
    {"PositionNumber", R"([[0,0,0,7]])",
     "invalid type: integer `7`, expected struct Grid2D at line 1 column 9"},
    {"PositionString", R"([{"position":"here"}])",
     "invalid type: string \"here\", expected struct Grid2D at line 1 column 19"},
    {"LongStringIsCut", "[\"" + std::string(50, 'a') + "\"]",
     "invalid type: string \"" + std::string(40, 'a') +
         "...\", expected struct HistoryLine at line 1 column 53"},
    {"ThreeElementRecord", R"([[1,2.0,3.0]])",
     "invalid length 3, expected struct HistoryLine with 4 elements at line 1 column 12"},
    {"FiveElementRecord", R"([[1,2,3,[0,0],{"more":[]}]])",
     "invalid length 5, expected struct HistoryLine with 4 elements at line 1 column 26"},
    {"EmptyRecordArray", R"([[]])",
     "invalid length 0, expected struct HistoryLine with 4 elements at line 1 column 3"},
    {"OneElementPosition", R"([[0,0,0,[1]]])",
     "invalid length 1, expected struct Grid2D with 2 elements at line 1 column 11"},
    {"ThreeElementPosition", R"([[0,0,0,[1,2,3]]])",
     "invalid length 3, expected struct Grid2D with 2 elements at line 1 column 15"},
    {"ErrorAfterGoodRecords", "[" + kRecord + ",\n" + kRecord + ",\n  [0]]",
     "invalid length 1, expected struct HistoryLine with 4 elements at line 3 column 5"},
};

// Mostly malformed text, with the nesting limit tested on both sides. A high surrogate followed by
// a plain character is reported at that character (`x`, column 71), but one followed by an escape
// that does not complete the pair is reported at the first backslash (column 67 after "ab"). In
// DeepObjects the object is level 3, so its 125th array would be level 128; the first array opens
// at column 69, the 125th at 69 + 124 = 193.
const std::vector<Case> kSyntax = {
    {"TwoDocuments", "[] []", "trailing characters at line 1 column 4"},
    {"TwoDocumentsOnTwoLines", "[]\n\n[]\n", "trailing characters at line 3 column 1"},
    {"TrailingGarbage", with_extra("1") + "x", "trailing characters at line 1 column 67"},
    {"Empty", "", "unexpected end of input at line 1 column 1"},
    {"OnlyWhitespace", "  \n ", "unexpected end of input at line 2 column 2"},
    {"Unclosed", "[\n" + kRecord, "unexpected end of input at line 2 column 63"},
    {"UnclosedLiteral", "[tru", "unexpected end of input at line 1 column 5"},
    {"TrailingComma", "[" + kRecord + ",]", "unexpected character `]` at line 1 column 65"},
    {"Comment", "[] // none", "trailing characters at line 1 column 4"},
    {"CommentInside", "[/* */]", "unexpected character `/` at line 1 column 2"},
    {"SingleQuotes", "['a']", "unexpected character `'` at line 1 column 2"},
    {"LeadingZero", with_extra("01"), "unexpected character `1` at line 1 column 65"},
    {"ControlCharacterInString", with_extra("\"a\tb\""),
     "unexpected byte 0x09 at line 1 column 66"},
    {"InvalidUtf8InString", with_extra("\"\xc3\x28\""), "unexpected byte 0xC3 at line 1 column 65"},
    {"LoneSurrogate", with_extra(R"("\udc00")"), "invalid unicode escape at line 1 column 65"},
    {"UnpairedLeadingSurrogate", with_extra(R"("ab\ud800\u0041")"),
     "invalid unicode escape at line 1 column 67"},
    {"EscapedBackslashBeforeBrokenEscape", with_extra(R"("\\uD800\u12x4")"),
     "invalid unicode escape at line 1 column 72"},
    {"BadHexDigit", with_extra(R"("\u12x4")"), "invalid unicode escape at line 1 column 65"},
    // The second escape of the pair has no digit at all; the next "\u" lies
    // where its digits should be.
    {"PairWithoutDigitsBeforeAnotherEscape", with_extra(R"("\uD83d\u\u00e9")"),
     "invalid unicode escape at line 1 column 65"},
    {"PairWithABadFirstDigit", with_extra(R"("\ud84d\ute00")"),
     "invalid unicode escape at line 1 column 65"},
    // Eight backslashes are four escaped ones: the "\ud83d" after them is
    // text, and only the broken escape is reported, however long the run.
    {"LongBackslashRunBeforeBrokenEscape", with_extra(R"("\\\\\\\\ud83d\ude\t")"),
     "invalid unicode escape at line 1 column 78"},
    {"OddBackslashRunBeforeUnpairedSurrogate", with_extra(R"("\\\\\\\\\ud83d\ude\t")"),
     "invalid unicode escape at line 1 column 73"},
    {"SurrogateWithoutPair", with_extra(R"("\ud800x")"),
     "unexpected character `x` at line 1 column 71"},
    {"BrokenLiteral", with_extra("[1,fxlse]"), "unexpected character `x` at line 1 column 68"},
    {"TruncatedLiteral", "[nul]", "unexpected character `]` at line 1 column 5"},
    {"MisplacedLiteral", with_extra(R"({"a":1,tru})"),
     "unexpected character `t` at line 1 column 71"},
    {"Utf8LeadAfterLead", with_extra("\"\xed\xe0\x80\""),
     "unexpected byte 0xED at line 1 column 65"},
    {"Utf8SequenceOverNewline", "[\"\xf4\n\"]", "unexpected byte 0xF4 at line 1 column 3"},
    {"ByteOrderMark", "\xef\xbb\xbf[]", "unexpected byte 0xEF at line 1 column 1"},
    {"NaN", "[[0,NaN,0,[0,0]]]", "unexpected character `N` at line 1 column 5"},
    {"DepthLimitReached", with_extra(nested_arrays(125)), Points{{1, 2}}},
    {"DepthLimitExceeded", with_extra(nested_arrays(126)),
     "nested more than 127 levels deep at line 1 column 189"},
    {"DeepObjects",
     with_extra(R"({"a":)" + std::string(125, '[') + "1" + std::string(125, ']') + "}"),
     "nested more than 127 levels deep at line 1 column 193"},
};

// The generator replaces GoogleTest's default numeric suffix with the case's own name, so a single
// case can be selected by a filter and stays the same when the table is reordered.
INSTANTIATE_TEST_SUITE_P(Shapes, FullDataJson, testing::ValuesIn(kShapes),
                         [](const auto& info) { return info.param.name; });
// A separate prefix keeps the two tables apart in test names, so a case name may occur in both
// without a clash.
INSTANTIATE_TEST_SUITE_P(Syntax, FullDataJson, testing::ValuesIn(kSyntax),
                         [](const auto& info) { return info.param.name; });

// Arrays nested far beyond the limit: refused at the first level too many,
// without the stack growing with the nesting.
TEST(FullDataJsonDepth, VeryDeepNestingIsRefusedAtTheLimit) {
  // The message and column equal those of depth 126, which shows that the brackets beyond the
  // limit have no influence on the outcome.
  EXPECT_EQ(
      outcome(parse_full_data_json(with_extra(nested_arrays(200'000)))),
      (std::variant<Points, std::string>("nested more than 127 levels deep at line 1 column 189")));
  // Objects that are opened and never closed. The outer array is level 1, so the 127th object is
  // the first beyond the limit. Each opening takes 5 bytes and the first brace is at column 2,
  // which puts that one at 2 + 126 * 5 = 632. The limit must be reported there, not the missing
  // end of the text.
  const std::string objects = [] {
    std::string s = "[";
    for (int i = 0; i < 200'000; ++i) {
      s += R"({"a":)";
    }
    return s;
  }();
  EXPECT_EQ(
      outcome(parse_full_data_json(objects)),
      (std::variant<Points, std::string>("nested more than 127 levels deep at line 1 column 632")));
}

TEST(FullDataJsonParser, IgnoresPiecesAfterAFailure) {
  FullDataJsonParser parser;
  // These 15 bytes end after a comma, with the array still open, so true means only that nothing
  // is wrong so far.
  EXPECT_TRUE(parser.feed("[[0,0,0,[0,0]],"));
  // The comma proves that the number is complete. The error still names the number's own last
  // digit, column 16, not the comma.
  EXPECT_FALSE(parser.feed("5,"));
  // A closing bracket here must not revive the text: feed() keeps returning false once it has
  // failed.
  EXPECT_FALSE(parser.feed("]"));
  // The failure replaces the whole result; the good record read before it is not returned.
  EXPECT_EQ(outcome(parser.finish()),
            (std::variant<Points, std::string>(
                "invalid type: integer `5`, expected struct HistoryLine at line 1 column 16")));
}

TEST(FullDataJsonParser, ManyRecordsAcrossManyPieces) {
  std::string text = "[";
  Points expected;
  for (int i = 0; i < 5000; ++i) {
    // The separator goes before each record but the first, since a trailing comma would be
    // refused. Coordinates grow from one digit to four, so records differ in length and the fixed
    // cuts fall at varying places within them.
    text += (i ? ",\n" : "") + std::string(R"({"frame":)") + std::to_string(i) +
            R"(,"cluster_radius":1.5,"fd":1.7,"position":{"x":)" + std::to_string(i) + R"(,"y":)" +
            std::to_string(-i) + "}}";
    // Built alongside the text, so a lost, repeated or reordered record shows up as a difference.
    expected.push_back({i, -i});
  }
  text += "]";
  // 65536 is the size used for reading files (kFilePieceSize). Each record takes at least 66
  // bytes, so the text exceeds 330,000 bytes and even this size cuts it several times.
  for (const std::size_t piece : {std::size_t{1}, std::size_t{1000}, std::size_t{65536}}) {
    EXPECT_EQ(outcome(parse_in_pieces(text, piece)), (std::variant<Points, std::string>(expected)));
  }
}

}  // namespace
}  // namespace dla::io
