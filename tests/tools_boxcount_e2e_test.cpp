// End-to-end tests of `tools box-count`: the table it writes, and what each
// failure leaves behind (standard error's last lines, exit status, output file).
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "run_program.hpp"

namespace {

using testsupport::read_file;
using testsupport::run_program;
using testsupport::TempDir;
using testsupport::write_file;

std::string repeated(const std::string& line, int times) {
  std::string out;
  for (int i = 0; i < times; ++i) out += line;
  return out;
}

std::string echo(int n_points) {
  return "[src/tools/boxcount:122] particles.len() = " + std::to_string(n_points) + "\n";
}

constexpr const char* kFivePoints = "x,y\n0,0\n1,0\n2,0\n3,0\n4,0\n";
constexpr const char* kWorkedTable = "w,n_occupied\n4.0,2\n2.0,3\n1.3333333333333333,4\n";

// What must stand on the output path after the run.
struct Output {
  enum class Kind { Absent, Content, Untouched } kind = Kind::Content;
  std::string content;
};

struct Case {
  std::string name;
  std::vector<std::string> args;  // after "box-count"; in.* and fd.csv live in the case's folder
  std::string input_name;
  std::optional<std::string> input;  // nullopt: no input file
  bool output_exists_before = false;
  int status;
  std::string stderr_tail;  // the end of standard error, after the command-line echo
  Output output;

  friend void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }
};

class ToolsBoxCount : public testing::TestWithParam<Case> {};

constexpr const char* kStale = "stale table\n";

TEST_P(ToolsBoxCount, Run) {
  const Case& c = GetParam();
  TempDir dir;
  if (c.input) write_file(dir / c.input_name, *c.input);
  if (c.output_exists_before) write_file(dir / "fd.csv", kStale);
  std::vector<std::string> args{"box-count"};
  args.insert(args.end(), c.args.begin(), c.args.end());

  testsupport::RunOptions options;
  options.cwd = dir.path();
  const testsupport::RunResult r = run_program("tools", args, options);

  EXPECT_EQ(r.status, c.status) << r.err;
  EXPECT_EQ(r.out, "");
  EXPECT_TRUE(r.err.starts_with("[src/tools_cli:43] &args = BoxCount(\n")) << r.err;
  EXPECT_TRUE(r.err.ends_with(")\n" + c.stderr_tail)) << r.err;
  const std::optional<std::string> table = read_file(dir / "fd.csv");
  switch (c.output.kind) {
    case Output::Kind::Absent:
      EXPECT_FALSE(std::filesystem::exists(dir / "fd.csv"));
      break;
    case Output::Kind::Untouched:
      EXPECT_EQ(table, kStale);
      break;
    case Output::Kind::Content:
      EXPECT_EQ(table, c.output.content);
      break;
  }
}

const Output kAbsent{Output::Kind::Absent, ""};
const Output kUntouched{Output::Kind::Untouched, ""};
const Output kEmpty{Output::Kind::Content, ""};

INSTANTIATE_TEST_SUITE_P(
    Cases, ToolsBoxCount,
    testing::Values(
        Case{"WorkedExample",
             {"in.csv", "fd.csv"},
             "in.csv",
             kFivePoints,
             true,
             0,
             echo(5),
             Output{Output::Kind::Content, kWorkedTable}},
        Case{"WorkedExampleFromHistory",
             {"-f", "full-data-json", "in.json", "fd.csv"},
             "in.json",
             "[[0, 0.0, 0.0, [0, 0]], [1, 1.0, 1.0, [1, 0]], [2, 1.0, 1.0, [2, 0]],"
             " [3, 1.5, 1.0, [3, 0]], {\"frame\": 4, \"cluster_radius\": 2, \"fd\": 1.0,"
             " \"position\": {\"y\": 0, \"x\": 4}}]",
             false,
             0,
             echo(5),
             Output{Output::Kind::Content, kWorkedTable}},
        // Every x the same: w = 0, and every pass writes the same record.
        Case{"AllOnOneX",
             {"in.csv", "fd.csv"},
             "in.csv",
             "x,y\n5,0\n5,3\n5,7\n",
             false,
             0,
             echo(3),
             Output{Output::Kind::Content, "w,n_occupied\n" + repeated("0.0,2\n", 499)}},
        // No pass below the point count: the file is created, and stays empty.
        Case{"NoRecord",
             {"in.csv", "fd.csv"},
             "in.csv",
             "x,y\n0,0\n2,0\n0,5\n",
             true,
             0,
             echo(3),
             kEmpty},
        // Fewer than two points: echo, the output emptied, then the failure.
        Case{"NoPoints",
             {"in.csv", "fd.csv"},
             "in.csv",
             "x,y\n",
             true,
             101,
             echo(0) + "Cannot determine bounding box\n",
             kEmpty},
        Case{"OnePoint",
             {"in.csv", "fd.csv"},
             "in.csv",
             "x,y\n3,4\n",
             false,
             101,
             echo(1) + "Cannot determine bounding box\n",
             kEmpty},
        // The input cannot be read: no echo of the count, the output untouched.
        Case{
            "MissingInput",
            {"in.csv", "fd.csv"},
            "in.csv",
            std::nullopt,
            false,
            101,
            "Failed to read positions csv: No such file or directory (os error 2, kind NotFound)\n",
            kAbsent},
        Case{
            "MissingInputExistingOutput",
            {"in.csv", "fd.csv"},
            "in.csv",
            std::nullopt,
            true,
            101,
            "Failed to read positions csv: No such file or directory (os error 2, kind NotFound)\n",
            kUntouched},
        Case{"MissingHistory",
             {"--format=full-data-json", "in.json", "fd.csv"},
             "in.json",
             std::nullopt,
             false,
             101,
             "Failed to open file: No such file or directory (os error 2, kind NotFound)\n",
             kAbsent},
        // An output folder that does not exist: after the echo.
        Case{"MissingOutputFolder",
             {"in.csv", "no/fd.csv"},
             "in.csv",
             kFivePoints,
             false,
             101,
             echo(5) + "Unable to create csv: No such file or directory (os error 2, kind "
                       "NotFound)\n",
             kAbsent},
        // A full device: a short table fails at the final flush (the
        // description alone), a table beyond the writer's 8 KiB buffer while a
        // row is written. Never status 0.
        Case{"FullDeviceAtFlush",
             {"in.csv", "/dev/full"},
             "in.csv",
             kFivePoints,
             false,
             101,
             echo(5) + "No space left on device (os error 28, kind StorageFull)\n",
             kAbsent},
        Case{"FullDeviceAtRow",
             {"in.csv", "/dev/full"},
             "in.csv",
             "x,y\n0,0\n0,0\n10,0\n",
             false,
             101,
             echo(3) + "Failed to write row: No space left on device (os error 28, kind "
                       "StorageFull)\n",
             kAbsent}),
    [](const testing::TestParamInfo<Case>& info) { return info.param.name; });

// Standard error is a pipe whose reader has already gone, and the program
// starts with the broken-pipe signal at its default disposition (the runner
// restores it): the echo is lost, the table is still written.
TEST(ToolsBoxCountDiagnostics, ClosedPipeOnStandardErrorStillWritesTheTable) {
  TempDir dir;
  write_file(dir / "in.csv", kFivePoints);
  const std::string exe = (testsupport::bin_dir() / "tools").string();
  const auto r = run_program(
      "/bin/sh",
      {"-c",
       "( sleep 0.3; \"$0\" box-count in.csv fd.csv 2>&1; echo \"status $?\" >&3 ) 3>&2 | true",
       exe},
      {.cwd = dir.path(),
       .argv0 = std::nullopt,
       .stdin_data = "",
       .timeout_seconds = 60,
       .env = {}});
  EXPECT_EQ(r.err, "status 0\n");
  EXPECT_EQ(read_file(dir / "fd.csv"), kWorkedTable);
}

}  // namespace
