// The positions CSV reader: the dialect's cases, errors with their places,
// input cut anywhere, and the file reader against the in-memory parser.
#include "dla/io/positions_csv.hpp"

#include <gtest/gtest.h>

#include <cerrno>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "run_program.hpp"

namespace dla::io {
namespace {

using lattice::square_point;

using Points = std::vector<square_point>;

// One row of the table that the whole-input, byte-by-byte and file tests share. An empty error
// means the read must succeed with exactly these points; otherwise points is ignored and the
// message must match in full, place included.
struct ReadCase {
  std::string name;
  std::string data;
  Points points;           // expected when `error` is empty
  std::string error = {};  // expected description when reading fails
};

// Turns a result into one line, so that two readings can be compared as strings and a failed
// assertion shows what was read. Points (1,2) and (3,4) give "points: 1,2 3,4"; no points give
// "points:" without a trailing space, which the random test relies on.
std::string describe(const dla::expected<Points>& result) {
  // The pointer is null for a success, so error() is touched only when the result holds no value.
  if (const auto* error = (result.has_value() ? nullptr : &result.error()))
    return "error: " + error->message;
  std::string text = "points:";
  for (const square_point& p : result.value()) {
    text += ' ';
    text += std::to_string(p.x);
    text += ',';
    text += std::to_string(p.y);
  }
  return text;
}

// Checks one result against its row. It returns void because the ASSERT macros need that; a failed
// ASSERT leaves only this helper, so the calling loop goes on to the next case.
void expect_case(const ReadCase& c, const dla::expected<Points>& result) {
  if (c.error.empty()) {
    // This has to stop the helper on failure, since value() on the next line needs a result that
    // holds points.
    ASSERT_TRUE(result.has_value()) << c.name << ": " << describe(result);
    EXPECT_EQ(result.value(), c.points) << c.name;
  } else {
    ASSERT_TRUE(!result.has_value()) << c.name << ": " << describe(result);
    const dla::error& error = result.error();
    // Every message in the table describes the content of the input, so the OS code must be zero
    // even when the bytes came through a file.
    EXPECT_EQ(error.os_code, 0) << c.name;  // not an OS error
    EXPECT_EQ(error.message, c.error) << c.name;
  }
}

const std::vector<ReadCase>& cases() {
  static const std::vector<ReadCase> table = {
      // Files as the two simulators write them.
      {"model square file", "x,y\n0,0\n1,0\n1,-1\n", {{0, 0}, {1, 0}, {1, -1}}},
      {"clustra three columns", "x,y,z\n0,0,0\n-0,3,-0\n2,-0,7\n", {{0, 0}, {0, 3}, {2, 0}}},
      {"clustra two columns", "x,y\n-0,-0\n", {{0, 0}}},
      {"model cubic file",
       "r0,r1,r2\n0,0,0\n",
       {},
       "missing field `x` at record 2 (line 2, byte offset 9)"},

      // Empty input and a header without records.
      {"empty file", "", {}},
      {"header only", "x,y\n", {}},
      {"header only, no line end", "x,y", {}},
      {"header only, columns missing", "a,b\n", {}},
      {"blank lines only", "\n\r\n\r\n", {}},

      // Columns by name, in any order, with others skipped unread.
      {"y x extra", "y,x,extra\n1,2,whatever\n-3,4,\n", {{2, 1}, {4, -3}}},
      {"extra first", "id,x,y\nnot a number,5,6\n", {{5, 6}}},
      {"capital Y", "x,Y\n1,2\n", {}, "missing field `y` at record 2 (line 2, byte offset 4)"},
      {"both missing", "a,b\n1,2\n", {}, "missing field `x` at record 2 (line 2, byte offset 4)"},
      {"name with space",
       "x, y\n1,2\n",
       {},
       "missing field `y` at record 2 (line 2, byte offset 5)"},
      {"duplicate x",
       "x,y,x\n1,2,3\n",
       {},
       "duplicate field `x` at record 2 (line 2, byte offset 6)"},
      {"duplicate y first",
       "y,y,x\n1,2,3\n",
       {},
       "duplicate field `y` at record 2 (line 2, byte offset 6)"},
      {"bad x before duplicate",
       "x,x,y\nz,2,3\n",
       {},
       "invalid integer in field `x`: \"z\" is not a decimal or 0x-hexadecimal integer at "
       "record 2 "
       "(line 2, byte offset 6)"},
      {"duplicate before bad y",
       "x,x,y\n1,2,z\n",
       {},
       "duplicate field `x` at record 2 (line 2, byte offset 6)"},
      {"bad y before missing x",
       "y\nq\n",
       {},
       "invalid integer in field `y`: \"q\" is not a decimal or 0x-hexadecimal integer at "
       "record 2 "
       "(line 2, byte offset 2)"},

      // Field counts.
      {"three fields under two",
       "x,y\n1,2\n3,4\n5,6,7\n",
       {},
       "unequal lengths: record has 3 fields, but the header has 2 at record 4 (line 4, byte "
       "offset "
       "12)"},
      {"one field under two",
       "x,y\n1\n",
       {},
       "unequal lengths: record has 1 fields, but the header has 2 at record 2 (line 2, byte "
       "offset "
       "4)"},
      {"trailing comma",
       "x,y\n1,2,\n",
       {},
       "unequal lengths: record has 3 fields, but the header has 2 at record 2 (line 2, byte "
       "offset "
       "4)"},

      // Integers.
      {"hexadecimal", "x,y\n0x1f,0xAb\n", {{31, 171}}},
      {"signs and zeros", "x,y\n+5,-0\n007,-000012\n", {{5, 0}, {7, -12}}},
      {"32-bit limits",
       "x,y\n2147483647,-2147483648\n0x7fffffff,0\n",
       {{2147483647, -2147483648}, {2147483647, 0}}},
      {"many leading zeros", "x,y\n" + std::string(60, '0') + "1,0\n", {{1, 0}}},
      {"just above 32-bit",
       "x,y\n2147483648,0\n",
       {},
       "integer out of range in field `x`: \"2147483648\" is outside -2147483648..2147483647 at "
       "record 2 (line 2, byte offset 4)"},
      {"just below 32-bit",
       "x,y\n0,-2147483649\n",
       {},
       "integer out of range in field `y`: \"-2147483649\" is outside -2147483648..2147483647 "
       "at "
       "record 2 (line 2, byte offset 6)"},
      {"hex above 32-bit",
       "x,y\n0x80000000,0\n",
       {},
       "integer out of range in field `x`: \"0x80000000\" is outside -2147483648..2147483647 at "
       "record 2 (line 2, byte offset 4)"},
      {"far beyond 64-bit",
       "x,y\n1,99999999999999999999999999\n",
       {},
       "integer out of range in field `y`: \"99999999999999999999999999\" is outside "
       "-2147483648..2147483647 at record 2 (line 2, byte offset 6)"},
      {"leading space",
       "x,y\n 1,2\n",
       {},
       "invalid integer in field `x`: \" 1\" is not a decimal or 0x-hexadecimal integer at "
       "record "
       "2 "
       "(line 2, byte offset 4)"},
      {"trailing space",
       "x,y\n1,2 \n",
       {},
       "invalid integer in field `y`: \"2 \" is not a decimal or 0x-hexadecimal integer at "
       "record "
       "2 "
       "(line 2, byte offset 6)"},
      {"empty field",
       "x,y\n,2\n",
       {},
       "invalid integer in field `x`: empty field at record 2 (line 2, byte offset 4)"},
      {"fraction",
       "x,y\n1.5,2\n",
       {},
       "invalid integer in field `x`: \"1.5\" is not a decimal or 0x-hexadecimal integer at "
       "record "
       "2 (line 2, byte offset 4)"},
      {"sign alone",
       "x,y\n-,2\n",
       {},
       "invalid integer in field `x`: \"-\" is not a decimal or 0x-hexadecimal integer at "
       "record 2 "
       "(line 2, byte offset 4)"},
      {"hex prefix alone",
       "x,y\n0x,2\n",
       {},
       "invalid integer in field `x`: \"0x\" is not a decimal or 0x-hexadecimal integer at "
       "record "
       "2 "
       "(line 2, byte offset 4)"},
      {"signed hex",
       "x,y\n-0x1,2\n",
       {},
       "invalid integer in field `x`: \"-0x1\" is not a decimal or 0x-hexadecimal integer at "
       "record "
       "2 (line 2, byte offset 4)"},
      {"capital hex prefix",
       "x,y\n0X1,2\n",
       {},
       "invalid integer in field `x`: \"0X1\" is not a decimal or 0x-hexadecimal integer at "
       "record "
       "2 (line 2, byte offset 4)"},
      {"control bytes shown escaped",
       "x,y\n\"1\n\"\"\",2\n",
       {},
       "invalid integer in field `x`: \"1\\x0a\\x22\" is not a decimal or 0x-hexadecimal "
       "integer "
       "at "
       "record 2 (line 2, byte offset 4)"},

      // Quoting.
      {"quoted numbers", "\"x\",\"y\"\n\"1\",\"-2\"\n", {{1, -2}}},
      {"quoted separators and breaks",
       "x,note,y\n1,\"a,b\nc\"\"d\r\ne\",2\n3,\"\",4\n",
       {{1, 2}, {3, 4}}},
      {"quoted header with comma", "\"x,y\",y,x\n1,2,3\n", {{3, 2}}},
      {"text after closing quote", "x,y\n\"1\"2,3\n", {{12, 3}}},
      {"quote inside unquoted field", "x,y,n\n1,2,a\"b\n", {{1, 2}}},
      {"unterminated quote",
       "x,y\n1,\"2\n",
       {},
       "unterminated quoted field at record 2 (line 2, byte offset 6)"},
      {"line numbers count quoted breaks",
       "x,n,y\n1,\"a\nb\nc\",2\n1,2\n",
       {},
       "unequal lengths: record has 2 fields, but the header has 3 at record 3 (line 5, byte "
       "offset 18)"},

      // Record ends: LF, CR, CRLF, and none at the end of the file.
      {"CRLF", "x,y\r\n1,2\r\n3,4\r\n", {{1, 2}, {3, 4}}},
      {"CR", "x,y\r1,2\r3,4\r", {{1, 2}, {3, 4}}},
      {"mixed", "x,y\r\n1,2\n3,4\r5,6", {{1, 2}, {3, 4}, {5, 6}}},
      {"blank lines skipped", "\n\nx,y\n\n1,2\r\n\r\n\r3,4\n\n", {{1, 2}, {3, 4}}},
      {"line numbers with CR and CRLF",
       "x,y\r\n1,2\r3\n",
       {},
       "unequal lengths: record has 1 fields, but the header has 2 at record 3 (line 3, byte "
       "offset "
       "9)"},
      {"line numbers after blank lines",
       "x,y\n\n\n1,2,3\n",
       {},
       "unequal lengths: record has 3 fields, but the header has 2 at record 2 (line 4, byte "
       "offset "
       "6)"},
      // Two quotes make a record of one empty field, not a blank line.
      {"one empty quoted field is a record",
       "x\n\"\"\n",
       {},
       "invalid integer in field `x`: empty field at record 2 (line 2, byte offset 2)"},

      // UTF-8.
      {"valid UTF-8 in other columns",
       "x,y,name\n1,2,gr\xC3\xBC\xC3\x9F \xE2\x82\xAC \xF0\x9F\x98\x80\n",
       {{1, 2}}},
      {"invalid byte",
       "x,y,n\n1,2,a\xFF\n",
       {},
       "invalid UTF-8 at record 2 (line 2, byte offset 11)"},
      {"invalid in header",
       "x,y\xC0\xAF\n1,2\n",
       {},
       "invalid UTF-8 at record 1 (line 1, byte offset 3)"},
      {"surrogate",
       "x,y,n\n1,2,\xED\xA0\x80\n",
       {},
       "invalid UTF-8 at record 2 (line 2, byte offset 10)"},
      {"above U+10FFFF",
       "x,y,n\n1,2,\xF4\x90\x80\x80\n",
       {},
       "invalid UTF-8 at record 2 (line 2, byte offset 10)"},
      {"overlong",
       "x,y,n\n1,2,\xE0\x80\xAF\n",
       {},
       "invalid UTF-8 at record 2 (line 2, byte offset 10)"},
      {"sequence broken by a line end",
       "x,y,n\n1,2,\xC3\n3,4,5\n",
       {},
       "invalid UTF-8 at record 2 (line 2, byte offset 10)"},
      {"sequence cut by the end",
       "x,y,n\n1,2,\xE2\x82",
       {},
       "invalid UTF-8 (cut short by the end of the file) at record 2 (line 2, byte offset 10)"},
      {"invalid byte opening a record",
       "x,y\n\xFF\n",
       {},
       "invalid UTF-8 at record 2 (line 2, byte offset 4)"},
      {"byte order mark is not skipped",
       "\xEF\xBB\xBFx,y\n1,2\n",
       {},
       "missing field `x` at record 2 (line 2, byte offset 7)"},
  };
  return table;
}

// Each input goes in as one piece here, which makes this the reference for the same rows in other
// piece sizes and through a file.
TEST(ParsePositionsCsv, Cases) {
  for (const ReadCase& c : cases()) expect_case(c, parse_positions_csv(c.data));
}

// Chunk boundaries can fall anywhere: inside a quoted field, between CR and
// LF, inside a UTF-8 sequence. Fed one byte at a time, every case reads the same.
TEST(ParsePositionsCsv, SameResultFedByteByByte) {
  for (const ReadCase& c : cases()) {
    // A parser carries its position, header and error along, so each case needs a new one.
    PositionsCsvParser parser;
    bool ok = true;
    for (char byte : c.data) {
      // The view covers the loop variable and is valid only during this call; the parser has to
      // take what it needs from the byte before returning.
      ok = parser.feed(std::string_view(&byte, 1));
      if (!ok) break;
    }
    // finish() is what completes a last record without a line end and reports an open quote or a
    // cut UTF-8 sequence, so it must follow the last successful feed.
    if (ok) ok = parser.finish();
    if (ok) {
      // points() returns a reference to the parser's own vector; moving it out avoids a copy and
      // is possible because this parser is not used again.
      expect_case(c, std::move(parser.points()));
    } else {
      // Reached only after feed or finish returned false, which is when failure() holds an error
      // that can be dereferenced.
      expect_case(c, dla::unexpected(*parser.failure()));
    }
  }
}

// Runs one parser over data in pieces of chunk bytes and returns the result as text. Ten bytes
// with chunk 4 go in as 4, 4 and 2, because substr shortens the last piece. chunk must be at least
// 1, or the loop would not advance.
std::string outcome(PositionsCsvParser& parser, std::string_view data, std::size_t chunk) {
  bool ok = true;
  for (std::size_t at = 0; ok && at < data.size(); at += chunk)
    ok = parser.feed(data.substr(at, chunk));
  // After a failed feed this is skipped, and the error is the one that feed left behind.
  if (ok) ok = parser.finish();
  if (!ok) return "error: " + parser.failure()->message;
  return describe(std::move(parser.points()));
}

// Whole records in one piece take a faster path than bytes fed one at a
// time; on random near-CSV input both must agree on every point and error.
TEST(ParsePositionsCsv, WholeAndPiecewiseAgreeOnRandomInput) {
  // A constant seed gives the same 20000 inputs on every run, so a failing input can be
  // reproduced.
  std::uint64_t state = 12345;
  const auto next = [&state](std::uint64_t bound) {
    // A linear congruential step; the unsigned product wraps modulo 2^64, which is well defined
    // and intended.
    state = state * 6364136223846793005ull + 1442695040888963407ull;
    // The low bits of such a generator repeat after short periods, so the upper 31 bits are used.
    // The result lies in 0..bound-1, and bound must not be zero.
    return (state >> 33) % bound;
  };
  // Three of these name both columns once and can yield points. "x,y,x" repeats a column, while
  // "a,x" and "x" lack y, so with them a data record ends in an error.
  static constexpr std::string_view kHeaders[] = {"x,y", "y,x,z", "x,y,x", "a,x", "\"x\",y", "x"};
  // The odd fields cover valid and invalid integers, quotes in every position, a separator and a
  // line break inside quotes, and good and bad UTF-8. Some are errors only in an x or y column;
  // the lone 0xFF byte is an error in a skipped column too.
  static constexpr std::string_view kFields[] = {
      "0",           "-0",         "17",         "+5",   "0x1f",     "0xFFFFFFFF", "2147483647",
      "-2147483648", "2147483648", "",           " 1",   "1.5",      "0x",         "-",
      "\"3\"",       "\"4\"5",     "\"a,b\nc\"", "a\"b", "\xC3\xA9", "\xFF",       "\"\"\"\""};
  // The order matters to the draws below: the first three are single record ends, the next two add
  // a blank line, and the empty one comes last so that it can be left out.
  static constexpr std::string_view kEnds[] = {"\n", "\r", "\r\n", "\n\n", "\r\n\r\n", ""};
  int agreed_on_points = 0;
  for (int round = 0; round < 20000; ++round) {
    std::string data(kHeaders[next(std::size(kHeaders))]);
    // Counting commas gives the field count because no header above has a comma inside quotes:
    // "y,x,z" has two commas and three fields.
    const std::uint64_t fields =
        1 + static_cast<std::uint64_t>(std::count(data.begin(), data.end(), ','));
    // Only the first three ends are drawn, so the header is always closed and cannot run into the
    // first record.
    data += kEnds[next(3)];
    const std::uint64_t records = next(6);
    for (std::uint64_t r = 0; r < records; ++r) {
      // About one record in twenty gets a wrong field count, a third of those one field short and
      // the rest one too many. Adding -1 to the unsigned count wraps to one less, so 3 becomes 2;
      // under a one-column header it becomes 0, and the record is just its line end.
      std::uint64_t count = fields;
      if (next(20) == 0) count += next(3) == 0 ? -1 : 1;
      for (std::uint64_t f = 0; f < count; ++f) {
        if (f > 0) data += ',';
        // Mostly plain numbers, sometimes anything else from the table.
        if (next(8) != 0) {
          // Gives -2000..1999. The cast to a signed type comes before the subtraction, which would
          // otherwise wrap for draws below 2000.
          data += std::to_string(static_cast<std::int64_t>(next(4000)) - 2000);
        } else {
          data += kFields[next(std::size(kFields))];
        }
      }
      // Only the last record may draw the empty end, at index 5; earlier ones draw from 0 to 4,
      // since without an end two records would merge into one.
      data += kEnds[next(r + 1 == records ? std::size(kEnds) : std::size(kEnds) - 1)];
    }
    PositionsCsvParser whole;
    PositionsCsvParser bytes;
    PositionsCsvParser chunks;
    // One byte at a time is the baseline that the other two piece sizes are held to.
    const std::string expected = outcome(bytes, data, 1);
    // A chunk longer than the data puts everything into a single feed, which lets whole records
    // take the faster path.
    ASSERT_EQ(outcome(whole, data, data.size() + 1), expected) << "input [" << data << "]";
    // Pieces of 1 to 7 bytes cut short records at varying places, so some records arrive whole in
    // a piece and others are split across two or more.
    ASSERT_EQ(outcome(chunks, data, 1 + next(7)), expected) << "input [" << data << "]";
    // Counts only successes with at least one point: "points:" lacks the space, and "points: " is
    // 8 characters, so a longer string holds a coordinate pair.
    if (expected.starts_with("points: ") && expected.size() > 8) ++agreed_on_points;
  }
  // The generator must reach files that read without error, not just errors.
  EXPECT_GT(agreed_on_points, 2000);
}

// The first piece already fails at its second record, which has one field. The well-formed bytes
// fed afterwards and finish() must both keep returning false, and the error kept must still be the
// first.
TEST(ParsePositionsCsv, StopsAtTheFirstError) {
  PositionsCsvParser parser;
  EXPECT_FALSE(parser.feed("x,y\n1\n2,3\n"));
  EXPECT_FALSE(parser.feed("4,5\n"));
  EXPECT_FALSE(parser.finish());
  ASSERT_TRUE(parser.failure());
  EXPECT_NE(parser.failure()->message.find("record 2"), std::string::npos);
}

// The lattice columns: x/r0, y/r1 and an optional z/r2, read by the fast
// path (whole plain records) and the byte path alike; errors name the column
// as the header does; the default reading ignores z and the r names.
std::string lattice_outcome(std::string_view data, std::size_t chunk) {
  // The column set is chosen at construction; with the default one the r names would not be
  // recognised and z would be skipped.
  PositionsCsvParser parser(PositionsCsvParser::columns::lattice);
  bool ok = true;
  for (std::size_t at = 0; ok && at < data.size(); at += chunk) {
    ok = parser.feed(data.substr(at, chunk));
  }
  if (ok) ok = parser.finish();
  if (!ok) return "error: " + parser.failure()->message;
  // The prefix comes from the header, not from the records, so a three-column header without
  // records still gives "3d:".
  std::string out = parser.has_z() ? "3d:" : "2d:";
  // points() and z_values() run in parallel, one entry per record in file order, so one index
  // serves both.
  for (std::size_t i = 0; i < parser.points().size(); ++i) {
    out += ' ';
    out += std::to_string(parser.points()[i].x);
    out += ',';
    out += std::to_string(parser.points()[i].y);
    // Without a third column z_values() is empty, and indexing it would read out of bounds.
    if (parser.has_z()) {
      out += ',';
      out += std::to_string(parser.z_values()[i]);
    }
  }
  return out;
}

TEST(ParsePositionsCsv, LatticeColumns) {
  struct Case {
    std::string data, expected;
  };
  // The two names of one axis count as the same column: "x,r0,y" is a duplicate, reported under
  // the repeated spelling r0 at offset 7, where the record starts. For r2 above the limit the
  // offset is that of the field: 9 header bytes plus "1,2," gives 13.
  const std::vector<Case> cases = {
      {"x,y\n1,2\n3,4\n", "2d: 1,2 3,4"},
      {"x,y,z\n1,2,3\n-4,5,0x10\n", "3d: 1,2,3 -4,5,16"},
      {"r0,r1,r2\n1,2,3\n\"4\",5,6\r\n", "3d: 1,2,3 4,5,6"},
      {"r0,r1\n7,8\n", "2d: 7,8"},
      {"r2,extra,r0,r1\n3,skip,1,2\n", "3d: 1,2,3"},
      {"r0,r1,r2\n1,2,3000000000\n",
       "error: integer out of range in field `r2`: \"3000000000\" is outside "
       "-2147483648..2147483647 at record 2 (line 2, byte offset 13)"},
      {"x,y,z\n1,2,\n",
       "error: invalid integer in field `z`: empty field at record 2 (line 2, byte offset 10)"},
      {"x,r0,y\n1,2,3\n", "error: duplicate field `r0` at record 2 (line 2, byte offset 7)"},
      {"x,y,z\n1,2\n",
       "error: unequal lengths: record has 2 fields, but the header has 3 at record 2 (line 2, "
       "byte offset 6)"},
  };
  for (const Case& c : cases) {
    // The same text in one piece and then byte by byte must give identical output, error messages
    // included.
    EXPECT_EQ(lattice_outcome(c.data, c.data.size() + 1), c.expected) << c.data;
    EXPECT_EQ(lattice_outcome(c.data, 1), c.expected) << c.data;
  }
  // The reading of `tools` knows only x and y.
  EXPECT_EQ(describe(parse_positions_csv("x,y,z\n1,2,3\n")),
            describe(parse_positions_csv("x,y\n1,2\n")));
  // With the default columns r0 and r1 are ordinary skipped columns, so the first data record
  // fails for want of x.
  EXPECT_FALSE(parse_positions_csv("r0,r1\n1,2\n").has_value());
}

// Gives each file test a directory to write its inputs into; googletest builds a new fixture
// object per test, so no test sees the dir_ of another.
class ReadPositionsCsvTest : public ::testing::Test {
 protected:
  std::filesystem::path write(const std::string& name, const std::string& data) {
    const auto path = dir_ / name;
    // The stream is a temporary, flushed and closed at the end of this statement, so the file is
    // complete before its path is returned. Opening truncates, which lets a name be reused, and
    // binary mode keeps CR and LF bytes as given.
    std::ofstream(path, std::ios::binary) << data;
    return path;
  }

  const testsupport::TempDir dir_;
};

// An open failure carries the OS message alone, without the "read error at byte offset" prefix of
// a failure that comes after opening.
TEST_F(ReadPositionsCsvTest, MissingFileIsAnOpenFailure) {
  const auto result = read_positions_csv(dir_ / "absent.csv");
  ASSERT_TRUE(!result.has_value());
  const dla::error& error = result.error();
  EXPECT_EQ(error.os_code, ENOENT);
  EXPECT_EQ(error.message, "No such file or directory (os error 2, kind NotFound)");
}

// A directory can be opened for reading but not read, which makes it an easy way to provoke a read
// failure. Nothing was consumed before it, hence offset 0.
TEST_F(ReadPositionsCsvTest, DirectoryIsAReadError) {
  const auto result = read_positions_csv(dir_.path());
  ASSERT_TRUE(!result.has_value());
  const dla::error& error = result.error();
  EXPECT_EQ(error.os_code, EISDIR);  // opened, then refused by the read
  EXPECT_EQ(error.message,
            "read error at byte offset 0: Is a directory (os error 21, kind IsADirectory)");
}

// Every case again through the file reader.
TEST_F(ReadPositionsCsvTest, FilesReadLikeMemory) {
  for (const ReadCase& c : cases()) {
    // write() replaces case.csv on each round, and the reader is done with it before the next
    // round starts.
    expect_case(c, read_positions_csv(write("case.csv", c.data)));
  }
}

// Around a megabyte of records, each with a quoted comma, CRLF and doubled quotes, so that a piece
// of the file can end inside any of these.
TEST_F(ReadPositionsCsvTest, LargeFileAcrossChunks) {
  std::string data = "x,note,y\r\n";
  Points expected;
  for (int i = 0; i < 40000; ++i) {
    // The middle field stands for a comma, a line break and a quoted b. Each record thus takes two
    // lines of the file but is one record.
    data += std::to_string(i) + ",\"a,\r\n\"\"b\"\"\"," + std::to_string(-i) + "\r\n";
    expected.push_back({i, -i});
  }
  const auto result = read_positions_csv(write("big.csv", data));
  ASSERT_TRUE(result.has_value()) << describe(result);
  EXPECT_EQ(result.value(), expected);

  // A bad record far into the file: its line counts the quoted line breaks.
  data += "1,2\n";
  // The appended record is short by one field. It is record 1 + 40000 + 1 = 40002, and its line is
  // 1 + 2 * 40000 + 1 = 80002, because every earlier data record takes two lines.
  const auto bad = read_positions_csv(write("bad.csv", data));
  ASSERT_TRUE(!bad.has_value());
  // The offset is where the bad record starts, four bytes before the end of the data, the length
  // of "1,2\n".
  EXPECT_EQ(bad.error().message,
            "unequal lengths: record has 2 fields, but the header has 3 at record 40002 (line "
            "80002, byte offset " +
                std::to_string(data.size() - 4) + ")");
}

}  // namespace
}  // namespace dla::io
