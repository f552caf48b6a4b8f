// End-to-end tests of `dla grow`: its files byte for byte against `model` and
// `tools box-count`, runs stopped by SIGTERM and resumed to the same files,
// refused checkpoints, the progress line on a terminal only, the command
// line's errors, and the physics of the aggregates it grows.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <future>
#include <regex>
#include <string>
#include <vector>

#include "grow_run.hpp"
#include "run_on_terminal.hpp"
#include "run_program.hpp"

namespace {

namespace fs = std::filesystem;
using testsupport::Child;
using testsupport::expect_stops_and_resumes_to_the_same_files;
using testsupport::read_file;
using testsupport::run_program;
using testsupport::RunResult;
using testsupport::spawn_dla;
using testsupport::TempDir;
using testsupport::terminate_after;

// The files of a finished run that do not depend on the clock.
const std::vector<std::string> kTimelessFiles2d = {
    "positions.csv", "boxcount.csv", "dimension.json", "aggregate.png", "dimension.png"};
const std::vector<std::string> kTimelessFiles3d = {
    "positions.csv", "dimension.json", "aggregate.png", "dimension.png", "aggregate.ply"};

struct Identity {
  int dim;
  std::uint64_t seed;
  std::uint64_t particles;
  std::string stick;
};

TEST(GrowE2e, FilesAreThoseOfModelAndTools) {
  const Identity cases[] = {{2, 1, 600, "1"},
                            {2, 7, 800, "0.5"},
                            {2, 42, 500, "0.1"},
                            {3, 2, 300, "1"},
                            {3, 9, 250, "0.3"}};
  for (const Identity& c : cases) {
    SCOPED_TRACE(testing::Message() << "dim " << c.dim << " seed " << c.seed);
    const TempDir dir;
    const std::string n = std::to_string(c.particles);
    const std::string seed = std::to_string(c.seed);
    std::vector<std::string> args = {
        "grow",  "--dim", std::to_string(c.dim), "--seed", seed, "--particles", n, "--stick",
        c.stick, "--out", (dir / "run").string()};
    if (c.dim == 3) args.insert(args.end(), {"--release", "octant"});
    const RunResult grown = run_program("dla", args);
    ASSERT_EQ(grown.status, 0) << grown.err;
    EXPECT_EQ(grown.err, "");  // no terminal: no progress
    const RunResult model = run_program(
        "model", {"--dim", std::to_string(c.dim), seed, n, c.stick, (dir / "model.csv").string()});
    ASSERT_EQ(model.status, 0);
    EXPECT_EQ(read_file(dir / "run" / "positions.csv"), read_file(dir / "model.csv"));
    if (c.dim == 2) {
      ASSERT_EQ(run_program("tools",
                            {"box-count", (dir / "model.csv").string(), (dir / "fd.csv").string()})
                    .status,
                0);
      EXPECT_EQ(read_file(dir / "run" / "boxcount.csv"), read_file(dir / "fd.csv"));
    } else {
      EXPECT_FALSE(fs::exists(dir / "run" / "boxcount.csv"));
    }
    for (const std::string& name : c.dim == 2 ? kTimelessFiles2d : kTimelessFiles3d) {
      EXPECT_TRUE(fs::exists(dir / "run" / name)) << name;
    }
    EXPECT_FALSE(fs::exists(dir / "run" / "checkpoint"));
    // The seed is always printed, and the end gives the three estimates.
    EXPECT_NE(grown.out.find("seed " + seed), std::string::npos) << grown.out;
    for (const char* method : {"gyration", "mass-radius", "box-counting"}) {
      EXPECT_NE(grown.out.find(method), std::string::npos) << method;
    }
  }
}

TEST(GrowE2e, StoppedBySigtermAndResumedGivesTheSameFilesSquare) {
  expect_stops_and_resumes_to_the_same_files(
      {"--particles", "4000", "--seed", "5", "--stick", "0.7"}, kTimelessFiles2d, "0.05");
}

TEST(GrowE2e, StoppedBySigtermAndResumedGivesTheSameFilesCubic) {
  expect_stops_and_resumes_to_the_same_files({"--dim", "3", "--particles", "6000", "--seed", "3"},
                                             kTimelessFiles3d, "0.05");
}

// The jump walk's runs stop and resume the same way; their checkpoints are
// of the second format, with the walk byte.
TEST(GrowE2e, StoppedBySigtermAndResumedGivesTheSameFilesJumpsSquare) {
  expect_stops_and_resumes_to_the_same_files(
      {"--walk", "jumps", "--particles", "30000", "--seed", "5", "--stick", "0.7"},
      kTimelessFiles2d, "0.05");
}

TEST(GrowE2e, StoppedBySigtermAndResumedGivesTheSameFilesJumpsCubic) {
  expect_stops_and_resumes_to_the_same_files(
      {"--walk", "jumps", "--dim", "3", "--particles", "6000", "--seed", "3"}, kTimelessFiles3d,
      "0.05");
}

// A stopped run's checkpoint, for the refusal tests.
fs::path stopped_run(const TempDir& dir) {
  const fs::path run = dir / "run";
  const Child child =
      spawn_dla({"grow", "--particles", "20000", "--out", run.string()}, dir.path());
  EXPECT_EQ(terminate_after(child, std::chrono::milliseconds(100)), 143);
  return run / "checkpoint";
}

TEST(GrowE2e, DamagedOrForeignCheckpointsAreRefused) {
  const TempDir dir;
  const fs::path checkpoint = stopped_run(dir);
  const std::string good = read_file(checkpoint).value();
  const std::string resume = (dir / "run").string();
  const std::string prefix = "error: checkpoint " + checkpoint.string() + " refused: ";
  struct Case {
    const char* name;
    std::string bytes;
    std::vector<std::string> extra;
    std::string message;
  };
  std::string altered = good;
  altered[good.size() / 2] = static_cast<char>(altered[good.size() / 2] ^ 0x04);
  std::string other_version = good;
  other_version[8] = 9;
  const Case cases[] = {
      {"truncated",
       good.substr(0, good.size() - 1),
       {},
       "truncated: " + std::to_string(good.size() - 1) + " of " + std::to_string(good.size()) +
           " bytes"},
      {"one byte altered", altered, {}, "damaged: the checksum does not match"},
      {"another format",
       other_version,
       {},
       "format version 9 (this program reads versions 1 and 2)"},
      {"not a checkpoint", "x,y\n0,0\n", {}, "not a dla grow checkpoint"},
      {"other parameters",
       good,
       {"--seed", "2", "--particles", "20000"},
       "it belongs to a run with other parameters: --seed 2 (the checkpoint's is 1)"},
      {"another walk",
       good,
       {"--walk", "jumps"},
       "it belongs to a run with other parameters: --walk jumps (the checkpoint's is steps)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testsupport::write_file(checkpoint, c.bytes);
    std::vector<std::string> args = {"grow", "--resume", resume};
    args.insert(args.end(), c.extra.begin(), c.extra.end());
    const RunResult r = run_program("dla", args);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, prefix + c.message + "\n");
    EXPECT_EQ(read_file(checkpoint), c.bytes);  // left as it was
    EXPECT_FALSE(fs::exists(dir / "run" / "positions.csv"));
  }
  fs::remove(checkpoint);
  const RunResult none = run_program("dla", {"grow", "--resume", resume});
  EXPECT_EQ(none.status, 1);
  EXPECT_NE(none.err.find("cannot read checkpoint"), std::string::npos) << none.err;
}

TEST(GrowE2e, ProgressOnATerminalOnly) {
  const TempDir dir;
  // The same folder three times: each run replaces the one before.
  const std::vector<std::string> args = {"grow",  "--particles",        "1000",
                                         "--out", (dir / "a").string(), "--force"};
  const RunResult on_terminal = testsupport::run_on_terminal("dla", args);
  EXPECT_EQ(on_terminal.status, 0) << on_terminal.out;
  const std::string& terminal = on_terminal.out;
  const std::regex line(
      "\r[0-9]+/1000 \\[[#.]{24}\\] +[0-9.]+%  [0-9.]+ M updates/s  "
      "[0-9:]+ elapsed  [0-9:-]+ left\033\\[K");
  EXPECT_TRUE(std::regex_search(terminal, line)) << terminal;
  EXPECT_NE(terminal.find("\r\033[Kparticles"), std::string::npos) << terminal;  // cleared

  const RunResult piped = run_program("dla", args);
  EXPECT_EQ(piped.status, 0);
  EXPECT_EQ(piped.err, "");
  std::vector<std::string> forced = args;
  forced.push_back("--progress");
  const RunResult shown = run_program("dla", forced);
  EXPECT_TRUE(std::regex_search(shown.err, line)) << shown.err;
}

TEST(GrowE2e, CommandLineErrorsAndUnwritableFolders) {
  const TempDir dir;
  const std::string out = (dir / "o").string();
  struct Case {
    std::vector<std::string> args;
    int status;
    std::string err_start;
  };
  const Case cases[] = {
      {{"grow"}, 2, "error: give either --out DIR for a new run or --resume DIR"},
      {{"grow", "--out", out, "--resume", out}, 2, "error: give either --out DIR"},
      {{"grow", "--dim", "4", "--out", out}, 2, "error: invalid value '4' for '--dim <DIM>'"},
      {{"grow", "--release", "octant", "--out", out}, 2, "error: --release octant needs --dim 3"},
      {{"grow", "--stick", "0", "--out", out}, 2, "error: --stick 0.0: the sticking probability"},
      {{"grow", "--particles", "1", "--out", out}, 2, "error: --particles 1: an aggregate"},
      {{"grow", "--walk", "hops", "--out", out}, 2, "error: invalid value 'hops' for '--walk"},
      {{"grow", "--dim", "3", "--release", "octant", "--walk", "jumps", "--out", out},
       2,
       "error: --walk jumps needs --release sphere: its far return comes back all round"},
      {{"grow", "--checkpoint-every=-1", "--out", out}, 2, "error: --checkpoint-every -1.0"},
      {{"grow", "--out", "/proc/self/none"}, 1, "error: cannot create /proc/self/none"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args.back());
    const RunResult r = run_program("dla", c.args);
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(r.err.rfind(c.err_start, 0), 0u) << r.err;
    EXPECT_EQ(r.out, "");  // refused before the run starts
  }
  EXPECT_FALSE(fs::exists(out));
  testsupport::write_file(dir / "file", "x");
  const RunResult on_file = run_program("dla", {"grow", "--out", (dir / "file").string()});
  EXPECT_EQ(on_file.status, 1);
  EXPECT_EQ(on_file.out, "");
}

// A folder holding an earlier attempt's files and a checkpoint of other
// parameters: a new run starts afresh and replaces them all.
// A folder holding another run is refused as it stands; --force replaces it.
TEST(GrowE2e, ANewRunReplacesAnEarlierAttemptOnlyWithForce) {
  const TempDir dir;
  const fs::path checkpoint = stopped_run(dir);
  testsupport::write_file(dir / "run" / "positions.csv", "stale");
  testsupport::write_file(dir / "run" / "dimension.json", "{");
  const std::string run = (dir / "run").string();
  const RunResult refused =
      run_program("dla", {"grow", "--seed", "3", "--particles", "400", "--out", run});
  EXPECT_EQ(refused.status, 1);
  EXPECT_EQ(refused.err,
            "error: " + run +
                " holds another run's checkpoint and results (positions.csv, "
                "dimension.json, checkpoint); give --force to replace them, --resume " +
                run + " to continue that run, or another --out\n");
  EXPECT_EQ(read_file(dir / "run" / "positions.csv"), "stale");
  EXPECT_TRUE(fs::exists(checkpoint));
  const RunResult r =
      run_program("dla", {"grow", "--seed", "3", "--particles", "400", "--out", run, "--force"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_FALSE(fs::exists(checkpoint));
  ASSERT_EQ(run_program("model", {"3", "400", "1", (dir / "m.csv").string()}).status, 0);
  EXPECT_EQ(read_file(dir / "run" / "positions.csv"), read_file(dir / "m.csv"));
  EXPECT_NE(read_file(dir / "run" / "dimension.json").value().find("\"estimates\""),
            std::string::npos);
}

// The gyration dimension in a run's dimension.json.
double gyration_of(const fs::path& dimension_json) {
  const std::string text = read_file(dimension_json).value_or("");
  std::smatch m;
  if (!std::regex_search(text, m,
                         std::regex("\"method\": \"gyration\", \"dimension\": ([0-9.e+-]+)"))) {
    ADD_FAILURE() << text;
    return 0;
  }
  return std::stod(m[1]);
}

// The mean gyration dimension over seeds 1..seeds, the runs two at a time.
double mean_gyration(const TempDir& dir, const std::vector<std::string>& params, int seeds) {
  std::vector<std::future<RunResult>> runs;
  for (int s = 1; s <= seeds; ++s) {
    std::vector<std::string> args = {"grow", "--seed", std::to_string(s), "--out",
                                     (dir / std::to_string(s)).string()};
    args.insert(args.end(), params.begin(), params.end());
    runs.push_back(std::async(std::launch::async, [args] { return run_program("dla", args); }));
    if (runs.size() % 2 == 0) runs[runs.size() - 2].wait();
  }
  double sum = 0;
  for (int s = 1; s <= seeds; ++s) {
    EXPECT_EQ(runs[s - 1].get().status, 0);
    sum += gyration_of(dir / std::to_string(s) / "dimension.json");
  }
  return sum / seeds;
}

// Square-lattice DLA has D = 1.71. Six 2,000-particle runs (seeds 1-6) give
// 1.61-1.77 each and 1.687 on average; one run scatters by about 0.06, the
// mean of six by about 0.025.
TEST(GrowPhysicsE2e, SquareLatticeGyrationDimensionNearTheKnownValue) {
  const TempDir dir;
  const double mean = mean_gyration(dir, {"--particles", "2000"}, 6);
  EXPECT_NEAR(mean, 1.71, 0.08);
}

// Cubic-lattice DLA has D = 2.5. Released all round, four 3,000-particle
// runs (seeds 1-4) give 2.23-2.46, 2.36 on average, fitted from n = 100 to
// the end of the run (at this size the early particles still read low);
// released on the octant, seeds 1-3 grow lopsided aggregates that read lower.
TEST(GrowPhysicsE2e, TheSphereReleaseGivesTheCubicDimension) {
  const TempDir dir;
  EXPECT_NEAR(mean_gyration(dir, {"--dim", "3", "--particles", "3000"}, 4), 2.5, 0.15);
}

// The jump walk reaches sizes the unit steps take minutes for: four
// 20,000-particle square runs (seeds 1-4) give 1.70-1.77, 1.747 on average
// (0.2 s a run); four 3,000-particle cubic runs 2.21-2.53, 2.44 on average.
TEST(GrowPhysicsE2e, TheJumpWalkGivesDlasDimensions) {
  const TempDir dir;
  EXPECT_NEAR(mean_gyration(dir, {"--walk", "jumps", "--particles", "20000"}, 4), 1.71, 0.08);
  const TempDir cubic;
  EXPECT_NEAR(mean_gyration(cubic, {"--walk", "jumps", "--dim", "3", "--particles", "3000"}, 4),
              2.5, 0.15);
}

TEST(GrowPhysicsE2e, TheOctantReleaseMeasuresWellBelowIt) {
  const TempDir dir;
  EXPECT_LT(mean_gyration(dir, {"--dim", "3", "--particles", "3000", "--release", "octant"}, 3),
            2.35);
}

}  // namespace
