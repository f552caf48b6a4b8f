// `read`: the failure report of each format (missing file, folder, bad record
// or document) and the points of good files.
#include "dla/io/read_points.hpp"

#include <gtest/gtest.h>

#include <string>
#include <variant>
#include <vector>

#include "dla/io/positions_csv.hpp"
#include "run_program.hpp"

namespace dla::io {
namespace {

using lattice::square_point;

using Points = std::vector<square_point>;
using Outcome = std::variant<Points, std::string>;

Outcome outcome(dla::expected<Points> result) {
  if (!result) return result.error().message;
  return std::move(result).value();
}

// A file that is not there, a folder, or a file with these contents.
enum class Input { Missing, Folder, File };

struct Case {
  std::string name;
  input_format format;
  Input input;
  std::string contents;
  Outcome expected;
};

// Test listings and failures show the case's name, not the record's bytes.
void PrintTo(const Case& c, std::ostream* os) {
  *os << c.name;
}

class Read : public testing::TestWithParam<Case> {
 protected:
  testsupport::TempDir dir;
};

TEST_P(Read, ReportsAsTheFormatSays) {
  const Case& c = GetParam();
  const auto path = dir / "aggregate";
  if (c.input == Input::File) {
    testsupport::write_file(path, c.contents);
  } else if (c.input == Input::Folder) {
    std::filesystem::create_directory(path);
  }
  EXPECT_EQ(outcome(read_points(path, c.format)), c.expected);
}

const std::string kNotFound = "No such file or directory (os error 2, kind NotFound)";
const std::string kHistory = R"([{"frame":0,"cluster_radius":0,"fd":0,"position":{"x":0,"y":0}},
  [1, 1.0, 1.5, [1, -1]]])";

INSTANTIATE_TEST_SUITE_P(
    Table, Read,
    testing::Values(
        Case{"History", input_format::FullDataJson, Input::File, kHistory, Points{{0, 0}, {1, -1}}},
        Case{"HistoryMissing", input_format::FullDataJson, Input::Missing, "",
             "Failed to open file: " + kNotFound},
        Case{"HistoryUnreadable", input_format::FullDataJson, Input::Folder, "",
             "Failed to read json: Is a directory (os error 21, kind IsADirectory)"},
        Case{"HistoryInvalid", input_format::FullDataJson, Input::File, "[] []",
             "Failed to read json: trailing characters at line 1 column 4"},
        Case{"HistoryOfWrongShape", input_format::FullDataJson, Input::File, R"([{"fd":1}])",
             "Failed to read json: missing field `frame` at line 1 column 9"},
        Case{"PositionsFileReadAsHistory", input_format::FullDataJson, Input::File, "x,y\n1,2\n",
             "Failed to read json: unexpected character `x` at line 1 column 1"},
        Case{"Positions", input_format::Positions, Input::File, "x,y\n1,2\n-0,0x1f\n",
             Points{{1, 2}, {0, 31}}},
        Case{"PositionsMissing", input_format::Positions, Input::Missing, "",
             "Failed to read positions csv: " + kNotFound}),
    [](const auto& info) { return info.param.name; });

// A record that fails is reported by the positions reader's description
// alone, with no message of its own before it.
TEST(ReadPositions, BadRecordIsTheReadersDescriptionAlone) {
  testsupport::TempDir dir;
  const std::string contents = "x,y\n1,2\n3,4,5\n";
  testsupport::write_file(dir / "bad.csv", contents);
  const auto expected = parse_positions_csv(contents);
  ASSERT_TRUE(!expected.has_value());
  EXPECT_EQ(outcome(read_points(dir / "bad.csv", input_format::Positions)),
            Outcome(expected.error().message));
}

// A history longer than one read of the file: the place of a problem counts
// lines and columns across the pieces.
TEST(ReadHistory, PlacesProblemsBeyondTheFirstPiece) {
  testsupport::TempDir dir;
  std::string text = "[\n";
  Points expected;
  for (int i = 0; i < 20'000; ++i) {
    text += R"(  {"frame": )" + std::to_string(i) +
            R"(, "cluster_radius": 1.0, "fd": 1.0, "position": [)" + std::to_string(i) + ", 7]},\n";
    expected.push_back({i, 7});
  }
  testsupport::write_file(dir / "good.json", text + "  [0, 0, 0, [0, 0]]\n]\n");
  expected.push_back({0, 0});
  EXPECT_EQ(outcome(read_points(dir / "good.json", input_format::FullDataJson)), Outcome(expected));

  testsupport::write_file(dir / "bad.json", text + "  [0, 0, 0, [0, 0.5]]\n]\n");
  EXPECT_EQ(outcome(read_points(dir / "bad.json", input_format::FullDataJson)),
            Outcome("Failed to read json: invalid type: floating point `0.5`, expected i32 at line "
                    "20002 column 19"));
}

}  // namespace
}  // namespace dla::io
