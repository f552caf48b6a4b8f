// End-to-end tests of the four clustra executables: command line, messages on
// the error stream, exit status and the CSV file, each case in its own folder.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "run_program.hpp"

namespace {

using testsupport::read_file;
using testsupport::run_program;
using testsupport::TempDir;

// What must follow "Usage " and the invoked name. The leading space separates the two, and the
// newline is included because the whole error stream is compared.
const std::string probUsage = " <seed> <maxParticles> <stickProbability> <csvPath>\n";
const std::string alwaysUsage = " <seed> <maxParticles> <csvPath>\n";
// The programs that take a stick probability as their third argument. clustra-d2-always has no
// such argument, so any loop over allPrograms has to build a shorter argument list for it.
const std::vector<std::string> probabilistic = {"clustra-d3-face", "clustra-d3-moore",
                                                "clustra-d2-prob"};
const std::vector<std::string> allPrograms = {"clustra-d3-face", "clustra-d3-moore",
                                              "clustra-d2-always", "clustra-d2-prob"};

testsupport::RunOptions inFolder(const TempDir& dir,
                                 std::optional<std::string> argv0 = std::nullopt) {
  testsupport::RunOptions options;
  options.cwd = dir.path();
  options.argv0 = std::move(argv0);
  return options;
}

// Decided from the name alone: "clustra-d3-moore" contains "-d3-", "clustra-d2-prob" does not. A
// new three-dimensional program needs the same marker in its name, or seedOnly would expect two
// columns from it.
bool threeDimensional(const std::string& exe) {
  return exe.find("-d3-") != std::string::npos;
}

// The complete error stream of a run whose arguments were accepted. The seed is given as the
// program shows it after conversion, which can differ from the text typed: "7x" is shown as 7.
std::string started(const std::string& seed) {
  return "Setting seed " + seed + "\ncreating system, gridSize 1600\n";
}

// The file of a run in which nothing had to stick: the header and the seed particle at the origin.
std::string seedOnly(const std::string& exe) {
  return threeDimensional(exe) ? "x,y,z\n0,0,0\n" : "x,y\n0,0\n";
}

// The order of the names is unspecified, as directory_iterator promises none; sort them before
// comparing them with a list.
std::vector<std::string> filesIn(const std::filesystem::path& dir) {
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(dir))
    names.push_back(e.path().filename().string());
  return names;
}

// One run and all that is expected of it. The members after `file` have defaults, so most rows can
// stop there; the rows are filled by position, so a new member belongs at the end.
struct Case {
  std::string what;
  std::string exe;
  std::vector<std::string> args;  // "out.csv" is relative to the case's folder
  int status;
  std::string err;                  // the whole error stream
  std::optional<std::string> file;  // out.csv's content; nullopt: no file at all
  std::optional<std::string> argv0 = std::nullopt;
  bool fileIsLastLine = false;                         // `file` is only the last line of out.csv
  std::optional<std::string> existing = std::nullopt;  // out.csv before the run
};

// Runs one case in a fresh folder and compares status, both streams and the file. An ASSERT that
// fails here returns from this function only, so the calling loop still goes on to the remaining
// cases.
void check(const Case& c) {
  TempDir dir;
  if (c.existing) testsupport::write_file(dir / "out.csv", *c.existing);
  const auto r = run_program(c.exe, c.args, inFolder(dir, c.argv0));
  SCOPED_TRACE(c.what + " (" + c.exe + ")");
  EXPECT_FALSE(r.timed_out);
  EXPECT_EQ(r.status, c.status);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, c.err);
  // The whole folder has to be empty, so a file left under another name fails too. A case that
  // sets `existing` must therefore also set `file`, since its own out.csv would count here.
  if (!c.file) {
    EXPECT_TRUE(filesIn(dir.path()).empty()) << "a file was created";
    return;
  }
  const auto content = read_file(dir / "out.csv");
  ASSERT_TRUE(content.has_value()) << "out.csv missing";
  if (c.fileIsLastLine) {
    ASSERT_GE(content->size(), 2u);
    // The search starts just before the final newline, so it finds the one that ends the previous
    // row. For "x,y\n-9,-0\n", of size 10, it starts at index 8, finds index 3, and the text from
    // index 4 is "-9,-0\n". The size check above keeps the subtraction from wrapping around.
    const auto start = content->rfind('\n', content->size() - 2);
    EXPECT_EQ(content->substr(start + 1), *c.file);
  } else {
    EXPECT_EQ(*content, *c.file);
  }
}

TEST(ClustraE2E, ArgumentCountAndUsageLine) {
  std::vector<Case> cases;
  for (const auto& exe : allPrograms) {
    const bool always = exe == "clustra-d2-always";
    const std::string usage = always ? alwaysUsage : probUsage;
    // Four arguments are right for the probabilistic programs, so 0, 1 and 3 are wrong. Three are
    // right for clustra-d2-always, so its list is replaced by 0, 2 and 4. Five, added below, is
    // too many for both.
    std::vector<std::vector<std::string>> wrong = {{}, {"1"}, {"1", "5", "out.csv"}};
    if (always) wrong = {{}, {"1", "5"}, {"1", "5", "0.5", "out.csv"}};
    wrong.push_back({"1", "5", "0.5", "out.csv", "extra"});
    for (const auto& args : wrong) {
      // The usage line has to repeat the name exactly as invoked: with its folder, relative or
      // absolute, and with a space in it.
      for (const std::string& argv0 :
           std::vector<std::string>{"./clustra", "/opt/dla/bin/" + exe, "my clustra"}) {
        cases.push_back({std::to_string(args.size()) + " arguments, invoked as " + argv0, exe, args,
                         1, "Usage " + argv0 + usage, std::nullopt, argv0});
      }
    }
  }
  for (const auto& c : cases) check(c);
}

TEST(ClustraE2E, SmallParticleLimitsWriteTheSeedParticleOnly) {
  std::vector<Case> cases;
  for (const auto& exe : allPrograms) {
    // The seed particle is written even when the limit is below 1, down to the smallest 32-bit
    // integer, and the status is still 0.
    for (const std::string max : {"1", "0", "-5", "-2147483648"}) {
      std::vector<std::string> args = {"7", max, "0.5", "out.csv"};
      if (exe == "clustra-d2-always") args = {"7", max, "out.csv"};
      cases.push_back({"maxParticles " + max, exe, args, 0, started("7"), seedOnly(exe)});
    }
    // Nothing has to stick, so a probability that never sticks is accepted.
    if (exe != "clustra-d2-always") {
      // The values 0, nan and 1e-20 are refused once maxParticles is 2, so the check of the
      // probability depends on the limit as well.
      for (const std::string p : {"0", "-1", "nan", "1e-20"}) {
        cases.push_back({"maxParticles 1 with probability " + p,
                         exe,
                         {"7", "1", p, "out.csv"},
                         0,
                         started("7"),
                         seedOnly(exe)});
      }
    }
  }
  for (const auto& c : cases) check(c);
}

TEST(ClustraE2E, WholeRunFiles) {
  // The rows are literal results for fixed seeds. A change in how many random draws a step takes,
  // or in their order, can fail here even if the new cluster is just as valid. The seed particle
  // counts towards the limit: 4 gives the header and 4 rows.
  const std::vector<Case> cases = {
      {"face steps, p 0.5",
       "clustra-d3-face",
       {"1", "4", "0.5", "out.csv"},
       0,
       started("1"),
       "x,y,z\n0,0,0\n0,0,1\n0,1,0\n-1,0,0\n"},
      {"26-neighbour steps",
       "clustra-d3-moore",
       {"2", "4", "1", "out.csv"},
       0,
       started("2"),
       "x,y,z\n0,0,0\n1,0,0\n1,0,-1\n2,0,0\n"},
      {"always sticks",
       "clustra-d2-always",
       {"3", "6", "out.csv"},
       0,
       started("3"),
       "x,y\n0,0\n0,1\n0,-1\n-1,-1\n0,-2\n0,-3\n"},
      {"square, p 1",
       "clustra-d2-prob",
       {"1", "5", "1", "out.csv"},
       0,
       started("1"),
       "x,y\n0,0\n-1,0\n-2,0\n1,0\n-1,1\n"},
      {"square, p 0.3",
       "clustra-d2-prob",
       {"7", "8", "0.3", "out.csv"},
       0,
       started("7"),
       "x,y\n0,0\n0,-1\n0,-2\n-1,-1\n-1,-2\n0,1\n1,-2\n0,2\n"},
      // A walker launched with a coordinate between -1 and 0 keeps -0 there
      // until it moves along that axis.
      {"negative zero kept in face steps",
       "clustra-d3-face",
       {"29", "50", "1", "out.csv"},
       0,
       started("29"),
       "-1,-0,-6\n",
       std::nullopt,
       true},
      {"negative zero kept in 2-D",
       "clustra-d2-always",
       {"4", "35", "out.csv"},
       0,
       started("4"),
       "-9,-0\n",
       std::nullopt,
       true},
      {"an existing file is replaced",
       "clustra-d2-prob",
       {"1", "1", "1", "out.csv"},
       0,
       started("1"),
       "x,y\n0,0\n",
       std::nullopt,
       false,
       std::string(1000, 'z')},
  };
  for (const auto& c : cases) check(c);
}

// Steps over all 26 neighbours add an offset to every coordinate, so a
// negative zero from the launch never reaches the file.
TEST(ClustraE2E, MooreStepsNeverWriteNegativeZero) {
  TempDir dir;
  const auto r = run_program("clustra-d3-moore", {"3", "300", "1", "out.csv"}, inFolder(dir));
  ASSERT_EQ(r.status, 0);
  const auto content = read_file(dir / "out.csv");
  ASSERT_TRUE(content);
  // Two searches are needed: a comma follows every column but the last, which ends in a newline. A
  // value such as -10 does not match, because the 1 stands between the sign and the zero.
  EXPECT_EQ(content->find("-0,"), std::string::npos);
  EXPECT_EQ(content->find("-0\n"), std::string::npos);
  // The header and 300 particles.
  EXPECT_EQ(std::count(content->begin(), content->end(), '\n'), 301);
}

TEST(ClustraE2E, SeedConversion) {
  struct SeedCase {
    std::vector<std::string> texts;      // all give the same run
    std::vector<std::string> shownEach;  // the seed line's value for each text
  };
  // The two lists of a row are matched by index and must have the same length.
  const std::vector<SeedCase> cases = {
      // Every one of these reduces to generator state 1.
      {{"1", "0", "-1", "2147483647", "-2147483648"},
       {"1", "0", "-1", "2147483647", "-2147483648"}},
      // Leading white space and a sign are accepted; trailing text is ignored.
      {{"7", "7x", " 7", "+7", "7.9", "\t7abc"}, {"7", "7", "7", "7", "7", "7"}},
  };
  for (const auto& exe : allPrograms) {
    for (const auto& sc : cases) {
      // Starts empty for each program and group, so the first text's file becomes the reference
      // for the others; files of different programs are never compared.
      std::optional<std::string> first;
      for (std::size_t i = 0; i < sc.texts.size(); ++i) {
        TempDir dir;
        std::vector<std::string> args = {sc.texts[i], "12", "1", "out.csv"};
        if (exe == "clustra-d2-always") args = {sc.texts[i], "12", "out.csv"};
        const auto r = run_program(exe, args, inFolder(dir));
        SCOPED_TRACE(exe + " seed '" + sc.texts[i] + "'");
        EXPECT_EQ(r.status, 0);
        // Seeds that reduce to the same state still differ here: -1 is shown as -1 although its
        // file equals that of 1.
        EXPECT_EQ(r.err, started(sc.shownEach[i]));
        const auto content = read_file(dir / "out.csv");
        ASSERT_TRUE(content);
        if (!first) first = content;
        EXPECT_EQ(*content, *first) << "runs differ";
      }
    }
  }
}

// The expected errors lack the start lines and no file may exist, so a refusal has to come before
// both.
TEST(ClustraE2E, UnusableArgumentsAreRefusedBeforeTheRun) {
  std::vector<Case> cases;
  for (const auto& exe : allPrograms) {
    const bool always = exe == "clustra-d2-always";
    // Drops the probability for clustra-d2-always, so the same rows serve all the programs.
    const auto args = [&](std::string seed, std::string max, std::string p) {
      if (always) return std::vector<std::string>{seed, max, "out.csv"};
      return std::vector<std::string>{seed, max, p, "out.csv"};
    };
    // The range rows sit one step outside the 32-bit limits. In the row "seed checked first" all
    // the arguments are bad, and only the seed may be reported.
    const std::vector<std::tuple<std::string, std::vector<std::string>, std::string>> rows = {
        {"seed not a number", args("abc", "5", "1"), "Invalid seed 'abc': not a number\n"},
        {"empty seed", args("", "5", "1"), "Invalid seed '': not a number\n"},
        {"seed above 32 bits", args("2147483648", "5", "1"),
         "Invalid seed '2147483648': out of range\n"},
        {"seed below 32 bits", args("-2147483649", "5", "1"),
         "Invalid seed '-2147483649': out of range\n"},
        {"seed checked first", args("x", "y", "z"), "Invalid seed 'x': not a number\n"},
        {"maxParticles not a number", args("1", "many", "1"),
         "Invalid maxParticles 'many': not a number\n"},
        {"maxParticles out of range", args("1", "99999999999", "1"),
         "Invalid maxParticles '99999999999': out of range\n"},
    };
    for (const auto& [what, a, err] : rows) cases.push_back({what, exe, a, 1, err, std::nullopt});
    if (always) continue;
    const std::string noDrawBelow =
        "no unit draw is below it (the smallest is 4.1195748234970629e-10), so nothing could "
        "stick when maxParticles is 2 or more\n";
    // The last value equals the smallest draw and is refused too: a draw must be strictly below
    // the probability to succeed.
    const std::vector<std::pair<std::string, std::string>> probabilities = {
        {"half", "Invalid stickProbability 'half': not a number\n"},
        {"", "Invalid stickProbability '': not a number\n"},
        {"1e999", "Invalid stickProbability '1e999': out of range\n"},
        {"0",
         "Invalid stickProbability '0': must be greater than 0 when maxParticles is 2 or "
         "more\n"},
        {"-0.5",
         "Invalid stickProbability '-0.5': must be greater than 0 when maxParticles is 2 "
         "or more\n"},
        {"nan",
         "Invalid stickProbability 'nan': must be greater than 0 when maxParticles is 2 "
         "or more\n"},
        // Positive, but no unit draw is below them: the run would never end.
        {"1e-20", "Invalid stickProbability '1e-20': " + noDrawBelow},
        {"4e-10", "Invalid stickProbability '4e-10': " + noDrawBelow},
        {"4.1195748234970629e-10",
         "Invalid stickProbability '4.1195748234970629e-10': " + noDrawBelow},
    };
    // Uses a limit of 2, the lowest at which a particle has to stick and the probability matters.
    for (const auto& [p, err] : probabilities)
      cases.push_back(
          {"stickProbability '" + p + "'", exe, args("1", "2", p), 1, err, std::nullopt});
  }
  for (const auto& c : cases) check(c);
}

TEST(ClustraE2E, OutputFileFailures) {
  std::vector<Case> cases;
  for (const auto& exe : allPrograms) {
    const bool always = exe == "clustra-d2-always";
    const auto args = [&](std::string path) {
      if (always) return std::vector<std::string>{"1", "3", path};
      return std::vector<std::string>{"1", "3", "1", path};
    };
    // The start lines are expected before each failure, so the output file is reported on only
    // after the arguments were accepted and the run announced.
    cases.push_back({"missing folder", exe, args("no-such-dir/out.csv"), 1,
                     started("1") +
                         "Cannot open output file 'no-such-dir/out.csv': No such file or "
                         "directory\n",
                     std::nullopt});
    cases.push_back({"path is a folder", exe, args("."), 1,
                     started("1") + "Cannot open output file '.': Is a directory\n", std::nullopt});
    // On Linux /dev/full can be opened but every write to it fails for lack of space, which
    // reaches the write error rather than the open error. It lies outside the case's folder, so
    // that folder stays empty.
    cases.push_back({"full device", exe, args("/dev/full"), 1,
                     started("1") + "Failed to write '/dev/full': No space left on device\n",
                     std::nullopt});
  }
  for (const auto& c : cases) check(c);
}

TEST(ClustraE2E, NormalRunWritesOnlyTheStartLines) {
  // With a probability of 0.2 many contacts fail to stick, yet the run must still reach its limit
  // without printing more: 60 particles and the header make 61 lines.
  for (const auto& exe : probabilistic) {
    TempDir dir;
    const auto r = run_program(exe, {"11", "60", "0.2", "out.csv"}, inFolder(dir));
    EXPECT_EQ(r.status, 0) << exe;
    EXPECT_EQ(r.err, started("11")) << exe;
    const auto content = read_file(dir / "out.csv");
    ASSERT_TRUE(content) << exe;
    EXPECT_EQ(std::count(content->begin(), content->end(), '\n'), 61) << exe;
  }
}

}  // namespace
