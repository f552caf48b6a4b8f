// End-to-end tests of `dla grow --space continuum`: its files (reals in
// shortest round-trip form, the same bytes from the same seed, run.json
// naming the space), runs stopped by SIGTERM and resumed to the same files,
// growth on a --start file, the refusals of bad start files and options, the
// progress line, and `tools box-count` refusing the file it writes.
#include <gtest/gtest.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "grow_run.hpp"
#include "run_program.hpp"

namespace {

namespace fs = std::filesystem;
using testsupport::expect_stops_and_resumes_to_the_same_files;
using testsupport::read_file;
using testsupport::run_program;
using testsupport::RunResult;
using testsupport::TempDir;
using testsupport::write_file;

// Outputs compared byte for byte between runs. run.json is not among them and is only searched for
// a few strings. Neither is aggregate.ply, which only a 3D run lists; the first test checks it by
// redrawing it with dla image.
const std::vector<std::string> kTimelessFiles = {"positions.csv", "dimension.json", "aggregate.png",
                                                 "dimension.png"};

// Splits each line after the header at its commas, so a row has as many numbers as the line has
// fields. The result of from_chars is not looked at: a field that does not parse counts as 0.
// Empty text gives no rows, which the size checks in the callers then report.
std::vector<std::vector<double>> rows_of(const std::string& csv) {
  std::vector<std::vector<double>> rows;
  std::istringstream in(csv);
  std::string line;
  std::getline(in, line);  // the header
  while (std::getline(in, line)) {
    std::vector<double> row;
    std::size_t at = 0;
    // The test is <= so that an empty field after a trailing comma still counts. For "0.0,1.5" (7
    // characters) the first comma is at 3, at becomes 4, the second field runs to 7, and at = 8
    // ends the loop.
    while (at <= line.size()) {
      // find gives npos, the largest size_t, when no comma is left; min turns that into the end of
      // the line.
      const std::size_t comma = std::min(line.find(',', at), line.size());
      double v = 0;
      // from_chars ignores the locale and rounds correctly, so a number in shortest round-trip
      // form comes back as the very double that was written.
      std::from_chars(line.data() + at, line.data() + comma, v);
      row.push_back(v);
      at = comma + 1;
    }
    rows.push_back(row);
  }
  return rows;
}

TEST(GrowContinuumE2e, WritesRealPositionsTheSameFromTheSameSeed) {
  for (const int dim : {2, 3}) {
    SCOPED_TRACE(dim);
    const TempDir dir;
    const std::vector<std::string> args = {
        "grow",   "--space", "continuum", "--dim", std::to_string(dim), "--particles", "2000",
        "--seed", "9",       "--stick",   "0.5"};
    // The two runs differ in --out alone, so a difference between their files can come from
    // neither the seed nor the options.
    auto first = args, second = args;
    first.insert(first.end(), {"--out", (dir / "a").string()});
    second.insert(second.end(), {"--out", (dir / "b").string()});
    const RunResult a = run_program("dla", first);
    ASSERT_EQ(a.status, 0) << a.err;
    // Without --progress a successful run leaves stderr empty.
    EXPECT_EQ(a.err, "");
    EXPECT_EQ(a.out.substr(0, a.out.find('\n')),
              "dla grow: 2000 particles off the lattice in " + std::to_string(dim) +
                  "D, seed 9, stick 0.5, into " + (dir / "a").string());
    EXPECT_NE(a.out.find("\n  gyration      D = "), std::string::npos) << a.out;
    EXPECT_NE(a.out.find("files in " + (dir / "a").string() +
                         ": positions.csv dimension.json aggregate.png dimension.png" +
                         (dim == 3 ? " aggregate.ply" : "") + " run.json\n"),
              std::string::npos)
        << a.out;
    // dla image draws the file as the run did.
    ASSERT_EQ(run_program("dla", {"image", (dir / "a" / "positions.csv").string(),
                                  (dir / "again.png").string()})
                  .status,
              0);
    // The picture made from the text must equal the one the run made itself, so going through
    // positions.csv may not change a single byte of the drawing.
    EXPECT_EQ(read_file(dir / "again.png"), read_file(dir / "a" / "aggregate.png"));
    if (dim == 3) {
      ASSERT_EQ(run_program("dla", {"image", (dir / "a" / "positions.csv").string(),
                                    (dir / "again.ply").string()})
                    .status,
                0);
      EXPECT_EQ(read_file(dir / "again.ply"), read_file(dir / "a" / "aggregate.ply"));
    }
    ASSERT_EQ(run_program("dla", second).status, 0);
    for (const std::string& name : kTimelessFiles) {
      EXPECT_EQ(read_file(dir / "a" / name), read_file(dir / "b" / name)) << name;
    }
    const std::string csv = read_file(dir / "a" / "positions.csv").value_or("");
    EXPECT_EQ(csv.substr(0, csv.find('\n')), dim == 2 ? "x,y" : "x,y,z");
    const auto rows = rows_of(csv);
    // ASSERT, not EXPECT: the code below indexes rows and must not go on with too few of them.
    ASSERT_EQ(rows.size(), 2000u);
    // The seed particle sits exactly at the origin. Comparing whole vectors also checks that the
    // row has dim numbers.
    EXPECT_EQ(rows[0], std::vector<double>(static_cast<std::size_t>(dim), 0.0));
    // Each particle touches an earlier one: the text keeps the distance.
    for (std::size_t j = 1; j < rows.size(); j += 97) {
      double nearest = 1e300;
      for (std::size_t i = 0; i < j; ++i) {
        double d2 = 0;
        // Squared distances suffice to find the nearest one; the root is taken once, after the
        // loop.
        for (int k = 0; k < dim; ++k) d2 += (rows[i][k] - rows[j][k]) * (rows[i][k] - rows[j][k]);
        nearest = std::min(nearest, d2);
      }
      // Lengths are in particle diameters, so touching centres are 1 apart. As this is the
      // smallest distance, a value below 1 (an overlap) fails just as a gap does. The tolerance
      // leaves room for rounding only.
      EXPECT_NEAR(std::sqrt(nearest), 1.0, 1e-12) << j;
    }
    const std::string json = read_file(dir / "a" / "run.json").value_or("");
    EXPECT_NE(json.find("\"space\": \"continuum\", \"dim\": " + std::to_string(dim)),
              std::string::npos)
        << json;
    EXPECT_NE(json.find("\"positions.csv\": {\"bytes\": "), std::string::npos) << json;
  }
}

TEST(GrowContinuumE2e, StoppedBySigtermAndResumedGivesTheSameFiles) {
  // No --dim here, which means 2D; the second call covers 3D and leaves --stick at its default.
  expect_stops_and_resumes_to_the_same_files(
      {"--space", "continuum", "--particles", "60000", "--seed", "5", "--stick", "0.7"},
      kTimelessFiles, "0.02");
  expect_stops_and_resumes_to_the_same_files(
      {"--space", "continuum", "--dim", "3", "--particles", "12000", "--seed", "3"}, kTimelessFiles,
      "0.02");
}

// A checkpoint that is a folder is refused in one line, whichever space the
// resume names (reading it as a stream once ended the program by an
// uncaught exception).
TEST(GrowContinuumE2e, ACheckpointThatIsAFolderIsRefusedInOneLine) {
  const TempDir dir;
  ASSERT_EQ(run_program("dla", {"grow", "--space", "continuum", "--particles", "30", "--out",
                                (dir / "run").string()})
                .status,
            0);
  // This relies on the finished run having left no checkpoint of its own, since the name must be
  // free for the folder.
  fs::create_directory(dir / "run" / "checkpoint");
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"grow", "--space", "continuum", "--resume",
                                 (dir / "run").string()},
        std::vector<std::string>{"grow", "--resume", (dir / "run").string()}}) {
    const RunResult r = run_program("dla", args);
    // The argument count tells the two cases apart in a failure: 5 when the space is named, 3 when
    // it is not.
    EXPECT_EQ(r.status, 1) << args.size();
    // rfind with position 0 can match only at the very start, so this is a "starts with" test.
    EXPECT_EQ(r.err.rfind("error: ", 0), 0u) << r.err;
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
  }
}

TEST(GrowContinuumE2e, GrowsOnAStartFileAndRefusesBadOnes) {
  const TempDir dir;
  std::string line = "x,y\n";
  // 41 centres from -20.0 to 20.0, each 1 from the next, so neighbours touch without overlapping.
  // The ".0" matters: whole numbers without it make a lattice file, which is refused below.
  for (int k = -20; k <= 20; ++k) line += std::to_string(k) + ".0,0.0\n";
  write_file(dir / "line.csv", line);
  const RunResult grown =
      run_program("dla", {"grow", "--space", "continuum", "--start", (dir / "line.csv").string(),
                          "--particles", "300", "--out", (dir / "on-line").string()});
  ASSERT_EQ(grown.status, 0) << grown.err;
  EXPECT_NE(grown.out.find(", on the 41 particles of " + (dir / "line.csv").string()),
            std::string::npos)
      << grown.out;
  const std::string csv = read_file(dir / "on-line" / "positions.csv").value_or("");
  EXPECT_EQ(csv.substr(0, line.size()), line);  // the start particles first, as they were
  // --particles is the total, start particles included: 41 given and 259 grown.
  EXPECT_EQ(rows_of(csv).size(), 300u);

  write_file(dir / "overlap.csv", "x,y\n0.0,0.0\n0.5,0.0\n");
  write_file(dir / "empty.csv", "");
  write_file(dir / "header.csv", "x,y\n");
  write_file(dir / "lattice.csv", "x,y\n0,0\n1,0\n");
  write_file(dir / "ball.csv", "x,y,z\n0.0,0.0,0.0\n");
  // Status 1 goes with what is wrong in or with the start file, status 2 with options that are
  // wrong whatever any file holds. "--particles 10" is a 1 because the limit, 41, comes from the
  // file.
  const struct {
    std::vector<std::string> args;
    int status;
    std::string message;
  } cases[] = {
      {{"--start", (dir / "overlap.csv").string()},
       1,
       "particles 1 and 2 overlap (centres 0.5 apart"},
      {{"--start", (dir / "empty.csv").string()}, 1, "the file is empty"},
      {{"--start", (dir / "header.csv").string()}, 1, "no particles"},
      {{"--start", (dir / "lattice.csv").string()}, 1, "a lattice positions file"},
      {{"--start", (dir / "ball.csv").string()}, 1, "its particles are 3D, the run is 2D"},
      {{"--start", (dir / "missing.csv").string()}, 1, "missing.csv"},
      {{"--start", (dir / "line.csv").string(), "--particles", "10"},
       1,
       "--particles 10 is fewer than the 41 particles"},
      {{"--dim", "3", "--release", "octant"}, 2, "--release octant: off the lattice"},
      {{"--stick", "2"}, 2, "--stick 2.0"},
      {{"--walk", "jumps"}, 2, "--walk jumps: off the lattice"},
      {{"--walk", "steps"}, 2, "--walk steps: off the lattice"},
      {{"--particles", "1"}, 2, "--particles 1"},
  };
  for (const auto& c : cases) {
    std::vector<std::string> args = {"grow", "--space", "continuum", "--out",
                                     (dir / "refused").string()};
    // The case's own options go after the common ones. All cases share one output folder, so a
    // case that did write positions would make the later ones fail too.
    args.insert(args.end(), c.args.begin(), c.args.end());
    const RunResult r = run_program("dla", args);
    SCOPED_TRACE(c.message);
    EXPECT_EQ(r.status, c.status) << r.err;
    EXPECT_EQ(r.err.rfind("error: ", 0), 0u) << r.err;
    EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    if (c.status == 1) {
      // The first newline is also the last character: exactly one line. Status 2 messages are not
      // held to this.
      EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << r.err;
    }
    EXPECT_FALSE(fs::exists(dir / "refused" / "positions.csv"));
  }
  // --start belongs to the continuum.
  const RunResult lattice = run_program(
      "dla", {"grow", "--start", (dir / "line.csv").string(), "--out", (dir / "x").string()});
  // Without --space the run is on the lattice, so even a good start file is an option error.
  EXPECT_EQ(lattice.status, 2);
  EXPECT_NE(lattice.err.find("--start FILE grows off the lattice"), std::string::npos)
      << lattice.err;
}

TEST(GrowContinuumE2e, DlaDimensionAndViewReadTheFileAsTheRunDid) {
  const TempDir dir;
  const RunResult grown = run_program("dla", {"grow", "--space", "continuum", "--particles", "3000",
                                              "--out", (dir / "run").string()});
  ASSERT_EQ(grown.status, 0) << grown.err;
  const fs::path positions = dir / "run" / "positions.csv";
  const RunResult measured = run_program("dla", {"dimension", positions.string()});
  ASSERT_EQ(measured.status, 0) << measured.err;
  EXPECT_EQ(measured.out.rfind(positions.string() + ": 3000 particles, off the lattice in 2D", 0),
            0u)
      << measured.out;
  // The estimate lines are the run's own.
  const auto line_of = [](const std::string& text, const std::string& start) {
    const std::size_t at = text.find(start);
    // Returns the line from start up to its newline, or an empty string when start is absent. With
    // no newline after it, the count is larger than what remains and substr stops at the end.
    return at == std::string::npos ? std::string() : text.substr(at, text.find('\n', at) - at);
  };
  // Needed before the comparison below, since two missing lines would both be empty and compare
  // equal.
  EXPECT_NE(line_of(measured.out, "  gyration"), "");
  EXPECT_EQ(line_of(measured.out, "  gyration"), line_of(grown.out, "  gyration"));
  // dimension.json names its input "positions.csv"; otherwise the same report.
  std::string json = run_program("dla", {"dimension", "--json", positions.string()}).out;
  const std::string quoted = '"' + positions.string() + '"';
  // The quoted path has to occur in the report: replace throws out_of_range when given npos.
  json.replace(json.find(quoted), quoted.size(), "\"positions.csv\"");
  EXPECT_EQ(json, read_file(dir / "run" / "dimension.json").value_or(""));
  // dla view makes the page of the run's folder.
  const RunResult page =
      run_program("dla", {"view", (dir / "run").string(), (dir / "view.html").string()});
  EXPECT_EQ(page.status, 0) << page.err;
  // The floor is 3000 * 12 = 36000 bytes; a page that cannot be read counts as 0 and fails.
  EXPECT_GT(read_file(dir / "view.html").value_or("").size(), 3000u * 12);
  // Box counting (boxes of side s particle diameters) and mass-radius (from
  // the seed, the first row) measure the real coordinates when asked for.
  const RunResult boxes = run_program("dla", {"dimension", "--method", "box-counting", "--method",
                                              "mass-radius", "--json", positions.string()});
  ASSERT_EQ(boxes.status, 0) << boxes.err;
  // The match stops after "1.", so any estimate from 1 up to 2 passes; the method names and the
  // spacing must match exactly.
  EXPECT_NE(boxes.out.find("{\"method\": \"box-counting\", \"dimension\": 1."), std::string::npos)
      << boxes.out;
  EXPECT_NE(boxes.out.find("{\"method\": \"mass-radius\", \"dimension\": 1."), std::string::npos)
      << boxes.out;
  // An empty list means that neither requested method was left out.
  EXPECT_NE(boxes.out.find("\"skipped\": []"), std::string::npos) << boxes.out;
}

TEST(GrowContinuumE2e, ProgressLineAndToolsRefusingTheFile) {
  const TempDir dir;
  const RunResult r = run_program("dla", {"grow", "--space", "continuum", "--particles", "20000",
                                          "--progress", "--out", (dir / "run").string()});
  ASSERT_EQ(r.status, 0) << r.err;
  // Progress goes to stderr, with the target count after the slash.
  EXPECT_NE(r.err.find("/20000 ["), std::string::npos) << r.err;
  EXPECT_NE(r.err.find(" M updates/s"), std::string::npos);
  // tools box-count reads lattice files only: after its echo of the
  // arguments, one line refuses the first real coordinate; no table.
  const RunResult tools = run_program(
      "tools", {"box-count", (dir / "run" / "positions.csv").string(), (dir / "fd.csv").string()});
  EXPECT_NE(tools.status, 0);
  // Searching from size - 2 steps over the final newline. In "a\nb\n" the search starts at 2,
  // finds the newline at 1 and leaves "b\n". With a single line rfind gives npos, and npos + 1 is
  // 0, so the whole text is kept.
  const std::string last = tools.err.substr(tools.err.rfind('\n', tools.err.size() - 2) + 1);
  // The quoted "0.0" is the x of the seed at the origin, the first field after the header.
  EXPECT_EQ(last.rfind("invalid integer in field `x`: \"0.0\"", 0), 0u) << tools.err;
  EXPECT_FALSE(fs::exists(dir / "fd.csv"));
}

}  // namespace
