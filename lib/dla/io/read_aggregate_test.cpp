// read_aggregate: each kind recognised from its content (never its name),
// the lattice from the header, and the one-line refusals of empty, unknown,
// malformed and unreadable inputs.
#include "dla/io/read_aggregate.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "run_program.hpp"

namespace dla::io {
namespace {

// "positions 2d: x,y,z ..." or "history 2d: ..." or "table: w,n ..." or "error: ...".
std::string describe(const dla::expected<stored_aggregate>& r) {
  // The message is all that is kept of an error, so the tables below compare wording and leave its
  // OS code aside.
  if (!r) return "error: " + r.error().message;
  const stored_aggregate& a = r.value();
  if (a.kind == stored_kind::box_count_table) {
    std::string out = "table:";
    for (const box_count_row& row : a.table) {
      out += ' ';
      // std::to_string writes six decimals and only the first four characters are kept, so 258.0
      // becomes "258.000000" and then "258.", while 86.0 stays "86.0". Box sides that agree in
      // those four characters look alike here.
      out += std::to_string(row.w).substr(0, 4);
      out += ',';
      out += std::to_string(row.n_occupied);
    }
    return out;
  }
  std::string out = a.kind == stored_kind::positions ? "positions " : "history ";
  // The dimension comes from the aggregate's own kind, not from its points: z is printed for flat
  // aggregates too, where it is 0.
  out += a.particles.kind == dla::space::kind::cubic ? "3d:" : "2d:";
  for (const space::site& p : a.particles.points) {
    out += ' ';
    out += std::to_string(p.x);
    out += ',';
    out += std::to_string(p.y);
    out += ',';
    out += std::to_string(p.z);
  }
  return out;
}

TEST(ReadAggregate, RecognisesEachKindFromItsContent) {
  struct Case {
    std::string data, expected;
  };
  // Beyond the plain headers, the cases cover quoted names, white space and a line end before the
  // bracket of a history, a blank line within a table, and columns in the other order:
  // "n_occupied,w" with the row "2,1e2" gives w = 100 and a count of 2.
  const std::vector<Case> cases = {
      {"x,y\n0,0\n1,0\n", "positions 2d: 0,0,0 1,0,0"},
      {"x,y,z\n0,0,0\n0,0,1\n", "positions 3d: 0,0,0 0,0,1"},
      {"r0,r1,r2\n0,0,0\n-1,0,0\r\n", "positions 3d: 0,0,0 -1,0,0"},
      {"r0,r1\n0,0\n0,2\n", "positions 2d: 0,0,0 0,2,0"},
      {"\"x\",\"y\"\n3,4\n", "positions 2d: 3,4,0"},
      {"  \n[[0, 1.0, 1.0, [0, 0]], {\"frame\": 1, \"cluster_radius\": 1, \"fd\": 1, "
       "\"position\": {\"x\": 1, \"y\": 0}}]",
       "history 2d: 0,0,0 1,0,0"},
      {"w,n_occupied\n258.0,2\n129.0,5\n\n86.0,8\n", "table: 258.,2 129.,5 86.0,8"},
      {"n_occupied,w\n2,1e2\n", "table: 100.,2"},
  };
  for (const Case& c : cases) EXPECT_EQ(describe(parse_aggregate(c.data)), c.expected) << c.data;
}

TEST(ReadAggregate, RefusesWithOneLine) {
  struct Case {
    std::string data, expected;
  };
  const std::vector<Case> cases = {
      {"", "error: empty file"},
      {" \n\t\r\n", "error: holds only white space"},
      {"a,b\n1,2\n", std::string("error: ") + kUnknownInput},
      {"x\n1\n", std::string("error: ") + kUnknownInput},
      {"{\"frame\": 1}", std::string("error: ") + kUnknownInput},
      {"\x89PNG\r\n\x1a\n", std::string("error: ") + kUnknownInput},
      {"x,y\n1,2\n3",
       "error: unequal lengths: record has 1 fields, but the header has 2 at "
       "record 3 (line 3, byte offset 8)"},
      {"x,y\n1,nan\n",
       "error: invalid integer in field `y`: \"nan\" is not a decimal or 0x-hexadecimal integer at "
       "record 2 (line 2, byte offset 6)"},
      {"[[0, 1.0, 1.0, [0, 0]], [1, 1.0",
       "error: full-data JSON history: unexpected end of input at line 1 column 32"},
      // Failures found within a head without a line end, before the reader
      // had a piece of its own.
      {"[{\"frame\":0}]",
       "error: full-data JSON history: missing field `cluster_radius` at line 1 column 12"},
      {"[[0,1,1,[0,0]],[1,1,1,[1,null]]]",
       "error: full-data JSON history: invalid type: null, expected i32 at line 1 column 29"},
      {"w,n_occupied\n2.0,1\n1.0\n",
       "error: box-count table: the row has 1 fields, the header 2 at line 3"},
      {"w,n_occupied\ninf,1\n",
       "error: box-count table: the box side w \"inf\" is not a finite number above 0 at line 2"},
      {"w,n_occupied\n-1,1\n",
       "error: box-count table: the box side w \"-1\" is not a finite number above 0 at line 2"},
      {"w,n_occupied\n1,-1\n",
       "error: box-count table: the count n_occupied \"-1\" is not a whole number at line 2"},
  };
  for (const Case& c : cases) EXPECT_EQ(describe(parse_aggregate(c.data)), c.expected) << c.data;
}

TEST(ReadAggregate, FilesAcrossPiecesAndUnreadablePaths) {
  const testsupport::TempDir dir;
  // A cubic file far larger than one 64 KiB piece, with a long first line
  // that still fits the sniffed head.
  std::string data = "r0,r1,r2," + std::string(1000, 'c') + "\n";
  // The rows have four fields to match the header's four, since a row of another length is
  // refused. The values differ in sign and size between columns, so swapped, lost or repeated rows
  // would show.
  for (int i = 0; i < 20000; ++i) {
    data += std::to_string(i) + "," + std::to_string(-i) + "," + std::to_string(2 * i) + ",c\n";
  }
  const auto path = dir / "no-extension";
  // The stream is a temporary, destroyed at the end of this statement, so the data is flushed and
  // the file closed before it is read back.
  std::ofstream(path, std::ios::binary) << data;
  const auto read = read_aggregate(path);
  ASSERT_TRUE(read) << read.error().message;
  ASSERT_EQ(read.value().particles.points.size(), 20000u);
  EXPECT_EQ(read.value().particles.kind, dla::space::kind::cubic);
  // The last row is the one furthest from the sniffed head: i = 19999 gives -19999 and 2 * 19999 =
  // 39998.
  EXPECT_EQ(read.value().particles.points[19999], (space::site{19999, -19999, 39998}));
  // The in-memory parse gets the same bytes in a single feed, so equal descriptions show that the
  // cuts between pieces changed no point.
  EXPECT_EQ(describe(read), describe(parse_aggregate(data)));

  const auto missing = read_aggregate(dir / "absent.csv");
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().os_code, ENOENT);
  // A folder has to come back as an OS error with its code, not as an empty or unknown file.
  const auto folder = read_aggregate(dir.path());
  ASSERT_FALSE(folder);
  EXPECT_EQ(folder.error().os_code, EISDIR);
  EXPECT_EQ(folder.error().message.find('\n'), std::string::npos);
}

}  // namespace
}  // namespace dla::io
