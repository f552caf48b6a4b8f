// End-to-end tests of `dla dimension`: every input kind on aggregates grown
// by the toolkit's own simulators (square and cubic positions, the same
// particles as a JSON history, the box-count table of `tools`), the JSON
// object's fields, method selection and the fitting range, every bad input
// refused with one line and status 1, and on grown square aggregates the
// estimates against each other and against the known dimension of DLA.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "dla/report/dimension_file.hpp"
#include "run_program.hpp"
#include "text_lines.hpp"

namespace {

using testsupport::first_line;
using testsupport::in;
using testsupport::read_file;
using testsupport::run_program;
using testsupport::TempDir;
using testsupport::write_file;

// The same particles as a full-data JSON history, one record per row.
std::string history_of(const std::string& csv) {
  std::istringstream lines(csv);
  std::string line;
  std::getline(lines, line);  // header x,y
  std::string out = "[";
  int frame = 0;
  while (std::getline(lines, line)) {
    if (line.empty()) continue;
    const auto comma = line.find(',');
    if (frame > 0) out += ",\n";
    out += '[';
    out += std::to_string(frame++);
    out += ", 1.0, 1.0, [";
    out += line.substr(0, comma);
    out += ", ";
    out += line.substr(comma + 1);
    out += "]]";
  }
  return out + "]\n";
}

// One square aggregate (2,000 particles), its history and its box-count
// table, and one cubic aggregate, grown once for the suite.
class DlaDimension : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    dir_ = std::make_unique<TempDir>();
    ASSERT_EQ(run_program("model", {"3", "2000", "1", "square.csv"}, in(*dir_)).status, 0);
    ASSERT_EQ(run_program("clustra-d3-face", {"3", "300", "1", "cubic.csv"}, in(*dir_)).status, 0);
    ASSERT_EQ(run_program("model", {"--dim", "3", "3", "300", "1", "r.csv"}, in(*dir_)).status, 0);
    ASSERT_EQ(run_program("tools", {"box-count", "square.csv", "fd.csv"}, in(*dir_)).status, 0);
    write_file(*dir_ / "history.json", history_of(*read_file(*dir_ / "square.csv")));
  }
  static void TearDownTestSuite() { dir_.reset(); }

  static testsupport::RunResult dla(std::vector<std::string> args) {
    args.insert(args.begin(), "dimension");
    return run_program("dla", args, in(*dir_));
  }

  static std::unique_ptr<TempDir> dir_;
};
std::unique_ptr<TempDir> DlaDimension::dir_;

std::size_t lines(const std::string& text) {
  std::size_t n = 0;
  for (char c : text) n += c == '\n';
  return n;
}

TEST_F(DlaDimension, SummaryOfEachLattice) {
  const auto square = dla({"square.csv"});
  ASSERT_EQ(square.status, 0) << square.err;
  EXPECT_EQ(square.err, "");
  EXPECT_EQ(first_line(square.out).rfind("square.csv: 2000 particles, square lattice, radius ", 0),
            0u)
      << square.out;
  for (const std::string m :
       {"\n  gyration      D = ", "\n  mass-radius   D = ", "\n  box-counting  D = ",
        "\n  shape         seed ",
        "\n  (intervals describe this one aggregate; seeds scatter more: measure an ensemble "
        "with dla sweep)\n"}) {
    EXPECT_NE(square.out.find(m), std::string::npos) << m << square.out;
  }
  // `clustra` names the cubic columns x,y,z, `model` r0,r1,r2.
  for (const std::string name : {"cubic.csv", "r.csv"}) {
    const auto cubic = dla({name});
    ASSERT_EQ(cubic.status, 0) << cubic.err;
    EXPECT_EQ(first_line(cubic.out).rfind(name + ": 300 particles, cubic lattice", 0), 0u)
        << cubic.out;
  }
}

TEST_F(DlaDimension, JsonFieldsAndTheSameParticlesFromAHistory) {
  const auto json = dla({"square.csv", "--json"});
  ASSERT_EQ(json.status, 0) << json.err;
  EXPECT_EQ(json.out.rfind("{\"input\": \"square.csv\", \"dim\": 2, \"particles\": 2000, "
                           "\"estimates\": [{\"method\": \"gyration\", \"dimension\": ",
                           0),
            0u)
      << json.out;
  for (const std::string field :
       {"\"stderr\": ", "\"ci95\": [", "\"range\": [",
        "\"points\": ", "\"r2\": ", "{\"method\": \"mass-radius\"", "{\"method\": \"box-counting\"",
        "\"window_uncertainty\": ", "\"warnings\": [", "], \"skipped\": [], \"shape\": {"}) {
    EXPECT_NE(json.out.find(field), std::string::npos) << field;
  }
  EXPECT_EQ(lines(json.out), 1u);
  const auto read = dla::report::parse_dimension_json(json.out);
  ASSERT_TRUE(read) << read.error().message;
  EXPECT_EQ(read.value().estimates.size(), 3u);

  // The history holds the same particles in the same order: the same report.
  const auto history = dla({"history.json", "--json"});
  ASSERT_EQ(history.status, 0) << history.err;
  EXPECT_EQ(history.out.substr(history.out.find("\"dim\"")),
            json.out.substr(json.out.find("\"dim\"")));
}

TEST_F(DlaDimension, BoxCountTableGivesBoxCountingOnly) {
  const auto json = dla({"fd.csv", "--json"});
  ASSERT_EQ(json.status, 0) << json.err;
  EXPECT_NE(json.out.find("\"particles\": null, \"estimates\": [{\"method\": \"box-counting\""),
            std::string::npos)
      << json.out;
  EXPECT_NE(json.out.find("\"skipped\": [{\"method\": \"gyration\", \"reason\": "),
            std::string::npos)
      << json.out;
  const auto summary = dla({"fd.csv"});
  EXPECT_EQ(first_line(summary.out), "fd.csv: box-count table");
  EXPECT_NE(summary.out.find("\n  mass-radius   skipped: "), std::string::npos) << summary.out;

  // Only a method that cannot apply was asked for: nothing to report.
  const auto none = dla({"fd.csv", "--method", "gyration"});
  EXPECT_EQ(none.status, 1);
  EXPECT_EQ(none.out, "");
  EXPECT_EQ(lines(none.err), 1u);
  EXPECT_EQ(none.err.rfind("error: fd.csv: no dimension could be estimated (gyration: ", 0), 0u)
      << none.err;
}

TEST_F(DlaDimension, MethodsAsAskedAndAnExplicitRange) {
  const auto two = dla({"square.csv", "--json", "--method", "mass-radius", "--method", "gyration",
                        "--method", "mass-radius"});
  ASSERT_EQ(two.status, 0) << two.err;
  const auto read = dla::report::parse_dimension_json(two.out);
  ASSERT_TRUE(read) << read.error().message;
  ASSERT_EQ(read.value().estimates.size(), 2u);
  EXPECT_EQ(read.value().estimates[0].method, "mass-radius");
  EXPECT_EQ(read.value().estimates[1].method, "gyration");

  const auto ranged = dla({"square.csv", "--json", "--method", "gyration", "--range", "30:1500"});
  ASSERT_EQ(ranged.status, 0) << ranged.err;
  const auto at = ranged.out.find("\"range\": [");
  ASSERT_NE(at, std::string::npos);
  double low = 0, high = 0;
  ASSERT_EQ(std::sscanf(ranged.out.c_str() + at, "\"range\": [%lf, %lf]", &low, &high), 2);
  EXPECT_GE(low, 30.0);
  EXPECT_LE(high, 1500.0);
  EXPECT_LT(low, high);
}

TEST(DlaDimensionBadInput, OneLineAndStatusOne) {
  struct Case {
    std::string name, content, expected;  // the expected error after "error: <name>: "
  };
  const std::vector<Case> cases = {
      {"empty.csv", "", "empty file"},
      {"header-only.csv", "x,y\n", "no particles"},
      {"one.csv", "x,y\n5,5\n", "only one particle: a dimension needs at least two"},
      {"one-cell.csv", "x,y\n1,1\n1,1\n1,1\n", "all particles lie in one cell"},
      {"nan.csv", "x,y\n0,0\nnan,1\n",
       "invalid integer in field `x`: \"nan\" is not a decimal or 0x-hexadecimal integer at "
       "record 3 (line 3, byte offset 8)"},
      {"inf.csv", "w,n_occupied\ninf,1\n",
       "box-count table: the box side w \"inf\" is not a finite number above 0 at line 2"},
      {"cut.csv", "x,y\n0,0\n1,",
       "invalid integer in field `y`: empty field at record 3 (line 3, byte offset 10)"},
      {"cut.json", "[[0, 1.0, 1.0, [0, 0]], [1, 1.0, 1.",
       "full-data JSON history: unexpected end of input at line 1 column 36"},
      {"words.txt", "hello\nworld\n",
       "not a positions file (a CSV header x,y or x,y,z or r0,r1 or r0,r1,r2), a full-data JSON "
       "history (a JSON array) or a box-count table (a CSV header w,n_occupied)"},
      {"missing.csv", "", "No such file or directory (os error 2, kind NotFound)"},
      {"folder", "", "Is a directory (os error 21, kind IsADirectory)"},
  };
  for (const Case& c : cases) {
    TempDir dir;
    if (c.name == "folder") {
      std::filesystem::create_directory(dir / c.name);
    } else if (c.name != "missing.csv") {
      write_file(dir / c.name, c.content);
    }
    const auto r = run_program("dla", {"dimension", c.name}, in(dir));
    EXPECT_EQ(r.status, 1) << c.name;
    EXPECT_EQ(r.out, "") << c.name;
    EXPECT_EQ(r.err, "error: " + c.name + ": " + c.expected + "\n") << c.name;
  }
}

// A straight line is a set like any other (its dimension is 1); a file whose
// rows lost their growth order gives no gyration estimate and says why, while
// the correlation dimension, which needs no order, still reads it.
TEST(DlaDimensionShapes, ALineIsMeasuredAndAShuffledFileHasNoGyration) {
  TempDir dir;
  std::string line = "x,y\n", shuffled = "x,y\n";
  for (int i = 0; i < 3000; ++i) line += std::to_string(i) + "," + std::to_string(i) + "\n";
  // A disk written in a scrambled order (a fixed permutation of its cells).
  std::vector<std::pair<int, int>> disk;
  for (int y = -60; y <= 60; ++y) {
    for (int x = -60; x <= 60; ++x) {
      if (x * x + y * y <= 3600) disk.emplace_back(x, y);
    }
  }
  for (std::size_t i = 0; i < disk.size(); ++i) {
    const auto& [x, y] = disk[(i * 7919) % disk.size()];
    shuffled += std::to_string(x) + "," + std::to_string(y) + "\n";
  }
  write_file(dir / "line.csv", line);
  write_file(dir / "shuffled.csv", shuffled);

  const auto l = run_program(
      "dla", {"dimension", "line.csv", "--json", "--method", "gyration", "--method", "correlation"},
      in(dir));
  ASSERT_EQ(l.status, 0) << l.err;
  const auto read = dla::report::parse_dimension_json(l.out);
  ASSERT_TRUE(read) << read.error().message;
  ASSERT_EQ(read.value().estimates.size(), 2u) << l.out;
  for (const auto& e : read.value().estimates) EXPECT_NEAR(e.dimension, 1, 0.03) << e.method;

  const auto s = run_program(
      "dla", {"dimension", "shuffled.csv", "--method", "gyration", "--method", "correlation"},
      in(dir));
  ASSERT_EQ(s.status, 0) << s.err;
  EXPECT_NE(s.out.find("\n  gyration      skipped: no usable growth order: "), std::string::npos)
      << s.out;
  EXPECT_NE(s.out.find("\n  correlation   D = 1.9"), std::string::npos) << s.out;

  // Asked for gyration alone, nothing can be reported: the run fails with the reason.
  const auto only =
      run_program("dla", {"dimension", "shuffled.csv", "--method", "gyration"}, in(dir));
  EXPECT_EQ(only.status, 1);
  EXPECT_NE(only.err.find("no usable growth order"), std::string::npos) << only.err;
}

// A filled square: every generalised dimension reads 2 (one row per order in
// the text and the JSON), and the gliding box finds every box equally full,
// Λ = 1 at every side; off the lattice only the lacunarity is skipped.
TEST(DlaDimensionShapes, GeneralisedDimensionsAndLacunarityOfAFilledSquare) {
  TempDir dir;
  std::string square = "x,y\n";
  for (int y = 0; y < 120; ++y) {
    for (int x = 0; x < 120; ++x) square += std::to_string(x) + "," + std::to_string(y) + "\n";
  }
  write_file(dir / "square.csv", square);
  const std::vector<std::string> asked = {"dimension", "square.csv", "--method",
                                          "dq",        "--method",   "lacunarity"};
  const auto text = run_program("dla", asked, in(dir));
  ASSERT_EQ(text.status, 0) << text.err;
  for (const std::string line :
       {"\n  dq (q = 0)    D = ", "\n  dq (q = 1)    D = ", "\n  dq (q = 2)    D = ",
        "\n  dq (q = 3)    D = ",
        "\n  lacunarity    gliding box over the square of side 120 at the aggregate's lowest "
        "corner\n",
        "\n                    10             1          100       12321\n"}) {
    EXPECT_NE(text.out.find(line), std::string::npos) << line << text.out;
  }
  std::vector<std::string> json_args = asked;
  json_args.push_back("--json");
  const auto json = run_program("dla", json_args, in(dir));
  ASSERT_EQ(json.status, 0) << json.err;
  const auto read = dla::report::parse_dimension_json(json.out);
  ASSERT_TRUE(read) << read.error().message;
  ASSERT_EQ(read.value().estimates.size(), 4u);
  EXPECT_EQ(read.value().estimates[1].method, "dq-q1");
  for (const auto& e : read.value().estimates) EXPECT_NEAR(e.dimension, 2, 0.05) << e.method;
  EXPECT_NE(json.out.find("\"lacunarity\": {\"region\": 120, \"rows\": [{\"side\": 1.0, "
                          "\"lambda\": 1.0, \"mean_mass\": 1.0, \"boxes\": 14400}"),
            std::string::npos)
      << json.out;

  // Lacunarity alone is a result, not "no dimension".
  const auto alone =
      run_program("dla", {"dimension", "square.csv", "--method", "lacunarity"}, in(dir));
  EXPECT_EQ(alone.status, 0) << alone.err;
}

// Known DLA: on square aggregates of 1,500 particles grown by `model` from
// six seeds, gyration and mass-radius land near the literature's 1.71 and
// agree with each other within the spread of the seeds (the fit's own error
// is smaller than that spread: it describes one aggregate). Measured here:
// gyration 1.693 ± 0.025, mass-radius 1.686 ± 0.038 (mean ± standard error
// over the seeds). Box counting on aggregates this small reads lower (1.520
// ± 0.046: its admissible boxes, 2 to E/4, span barely a decade), so it is
// held only to a plausible band below the others.
TEST(DlaDimensionScience, GrownSquareAggregatesAgreeNearTheKnownDimension) {
  TempDir dir;
  const std::vector<std::string> names = {"gyration", "mass-radius", "box-counting"};
  std::vector<std::vector<double>> values(names.size());
  for (const std::string seed : {"1", "2", "3", "4", "5", "6"}) {
    ASSERT_EQ(run_program("model", {seed, "1500", "1", "a.csv"}, in(dir)).status, 0);
    const auto r = run_program("dla", {"dimension", "a.csv", "--json"}, in(dir));
    ASSERT_EQ(r.status, 0) << r.err;
    const auto read = dla::report::parse_dimension_json(r.out);
    ASSERT_TRUE(read) << read.error().message;
    ASSERT_EQ(read.value().estimates.size(), names.size()) << r.out;
    for (std::size_t m = 0; m < names.size(); ++m) {
      EXPECT_EQ(read.value().estimates[m].method, names[m]);
      values[m].push_back(read.value().estimates[m].dimension);
    }
  }
  std::vector<double> mean(names.size()), se(names.size());
  for (std::size_t m = 0; m < names.size(); ++m) {
    const auto& v = values[m];
    double sum = 0, squares = 0;
    for (double d : v) sum += d;
    mean[m] = sum / v.size();
    for (double d : v) squares += (d - mean[m]) * (d - mean[m]);
    se[m] = std::sqrt(squares / (v.size() - 1) / v.size());
  }
  const auto report = [&] {
    std::string s;
    for (std::size_t m = 0; m < names.size(); ++m) {
      s += names[m] + " " + std::to_string(mean[m]) + " ± " + std::to_string(se[m]) + "; ";
    }
    return s;
  }();
  // 1.71 within three standard errors of the mean plus 0.03 for the
  // finite-size drift of aggregates this small.
  EXPECT_NEAR(mean[0], 1.71, 3 * se[0] + 0.03) << report;
  EXPECT_NEAR(mean[1], 1.71, 3 * se[1] + 0.03) << report;
  EXPECT_NEAR(mean[0], mean[1], 3 * std::hypot(se[0], se[1])) << report;
  EXPECT_GT(mean[2], 1.35) << report;
  EXPECT_LT(mean[2], mean[0]) << report;
}

}  // namespace
