// End-to-end tests of the command line of `dla`: the version, help at every
// level, command-line errors with status 2 and the shared options' checks.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "run_program.hpp"

namespace {

using testsupport::run_program;
using testsupport::TempDir;

// Both spellings must give the same single line on standard output and nothing on standard error.
// DLA_PROJECT_VERSION is a macro joined into the expected text at compile time, so this test and
// the program must be built with the same value.
TEST(DlaCli, VersionComesFromTheBuild) {
  for (const std::string word : {"--version", "-V"}) {
    const auto r = run_program("dla", {word});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, std::string("dla ") + DLA_PROJECT_VERSION + "\n");
    EXPECT_EQ(r.err, "");
  }
}

TEST(DlaCli, HelpAtEveryLevel) {
  const auto top = run_program("dla", {"--help"});
  EXPECT_EQ(top.status, 0);
  // Searching backwards from position 0 can match only at the very start, so this is a prefix
  // check.
  EXPECT_EQ(top.out.rfind("Usage: dla <COMMAND>\n", 0), 0u) << top.out;
  for (const std::string sub : {"dimension", "image", "plot"}) {
    // The newline, the two spaces and the space after the name pin it as an entry at the start of
    // its own line; the same word inside a sentence would not match.
    EXPECT_NE(top.out.find("\n  " + sub + " "), std::string::npos) << sub;
    const auto own = run_program("dla", {sub, "--help"});
    EXPECT_EQ(own.status, 0) << sub;
    EXPECT_NE(own.out.find("Usage: dla " + sub + " [OPTIONS]"), std::string::npos) << own.out;
    // Both ways of asking for a subcommand's help must print the same bytes.
    EXPECT_EQ(run_program("dla", {"help", sub}).out, own.out) << sub;
  }
  // No words at all: the help on standard error, status 2.
  const auto none = run_program("dla", {});
  EXPECT_EQ(none.status, 2);
  // The text is the one that --help prints, but here it arrives on the other stream.
  EXPECT_EQ(none.err, top.out);
}

TEST(DlaCli, CommandLineErrorsHaveStatusTwo) {
  struct Case {
    std::vector<std::string> args;
    // Compared exactly, without its newline. The rest of the message is held only to its closing
    // hint, so the usage text between them can change freely.
    std::string first_line;
  };
  const std::vector<Case> cases = {
      {{"grow-faster"}, "error: unrecognized subcommand 'grow-faster'"},
      {{"dimension"}, "error: the following required arguments were not provided:"},
      {{"dimension", "a.csv", "--method", "fourier"},
       "error: invalid value 'fourier' for '--method <METHOD>'"},
      {{"dimension", "a.csv", "--range", "10"},
       "error: invalid value '10' for '--range <LO:HI>': expected LO:HI, two numbers separated by "
       "':'"},
      {{"dimension", "a.csv", "--range", "10:5"},
       "error: invalid value '10:5' for '--range <LO:HI>': the range needs finite numbers with 0 < "
       "LO < HI"},
      {{"dimension", "a.csv", "--range", "0:5"},
       "error: invalid value '0:5' for '--range <LO:HI>': the range needs finite numbers with 0 < "
       "LO < HI"},
      {{"dimension", "a.csv", "--range", "1:inf"},
       "error: invalid value '1:inf' for '--range <LO:HI>': the range needs finite numbers with 0 "
       "< LO < HI"},
      {{"dimension", "a.csv", "--json=1"},
       "error: unexpected value '1' for '--json' found; no more were expected"},
      {{"image", "a.csv", "a.png", "--axis", "w"}, "error: invalid value 'w' for '--axis <AXIS>'"},
      {{"image", "a.csv", "a.png", "--size", "-3"}, "error: unexpected argument '-3' found"},
      {{"plot", "a.csv"}, "error: the following required arguments were not provided:"},
  };
  for (const auto& c : cases) {
    const auto r = run_program("dla", c.args);
    EXPECT_EQ(r.status, 2) << c.args[0];
    EXPECT_EQ(r.out, "");
    // If the message has no newline, find gives npos and substr keeps the whole text, so the
    // comparison still works.
    EXPECT_EQ(r.err.substr(0, r.err.find('\n')), c.first_line);
    EXPECT_TRUE(r.err.ends_with("For more information, try '--help'.\n")) << r.err;
  }
}

// A value that breaks a rule of a run's parameters is refused by `dla grow`
// and by `dla sweep` in the same words and with the same status, before
// anything is made.
TEST(DlaCli, GrowAndSweepRefuseARunsParametersAlike) {
  struct Case {
    std::vector<std::string> grow;  // the grow options; sweep gets the same values as lists
    // The first word is the option under test; the loop below reads it to decide which lists still
    // need a value.
    std::vector<std::string> sweep;
    std::string message;
  };
  const std::vector<Case> cases = {
      {{"--stick", "2"},
       {"--stick", "0.5,2"},
       "error: --stick 2.0: the sticking probability is at most 1 (every contact sticks)"},
      {{"--stick", "0"},
       {"--stick", "0"},
       "error: --stick 0.0: the sticking probability must be a number above 0, or no walker "
       "sticks"},
      {{"--particles", "1"},
       {"--particles", "1,100"},
       "error: --particles 1: an aggregate needs at least 2 particles to be measured"},
      {{"--release", "octant"},
       {"--release", "octant"},
       "error: --release octant needs --dim 3: the square lattice releases on the whole circle"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    TempDir temp;
    std::vector<std::string> grow = {"grow", "--out", (temp / "g").string()};
    grow.insert(grow.end(), c.grow.begin(), c.grow.end());
    // The sweep's other lists are sound, so the broken rule is the one reported.
    std::vector<std::string> sweep = {"sweep", "--out", (temp / "s").string(), "--seeds", "1..2"};
    // Fills in each list that the case does not set itself, so no option is given twice. The third
    // character tells the two apart: 'p' gives --particles 100, otherwise --stick 1. A --stick
    // case thus gains only --particles 100, while the --release case gains both.
    for (const char* list : {"--particles", "--stick"}) {
      if (c.sweep[0] != list) sweep.insert(sweep.end(), {list, list[2] == 'p' ? "100" : "1"});
    }
    sweep.insert(sweep.end(), c.sweep.begin(), c.sweep.end());
    const auto by_grow = run_program("dla", grow);
    const auto by_sweep = run_program("dla", sweep);
    // The sweep must name the one value that breaks the rule, not its whole list: "0.5,2" is
    // reported as --stick 2.0, exactly as grow reports "2".
    for (const auto& r : {by_grow, by_sweep}) {
      EXPECT_EQ(r.status, 2);
      EXPECT_EQ(r.out, "");
      EXPECT_EQ(r.err, c.message + "\n\nFor more information, try '--help'.\n");
    }
    // Neither output directory may exist afterwards, which shows that the check runs before
    // anything is created.
    EXPECT_FALSE(std::filesystem::exists(temp / "g"));
    EXPECT_FALSE(std::filesystem::exists(temp / "s"));
  }
}

// A mistyped option or subcommand gets the nearest one as a tip; a word near
// none gets no tip.
TEST(DlaCli, AMistypedWordGetsTheNearestAsATip) {
  struct Case {
    std::vector<std::string> args;
    std::string tip;  // empty: none
  };
  const Case cases[] = {
      {{"grow", "--particle", "10"}, "did you mean `--particles`?"},
      {{"grow", "--partciles", "10"}, "did you mean `--particles`?"},
      {{"sweep", "--seed", "1..2"}, "did you mean `--seeds`?"},
      {{"grow", "--resum", "d"}, "did you mean `--resume`?"},
      {{"grwo"}, "did you mean `grow`?"},
      {{"dimension", "a.csv", "--jsn"}, "did you mean `--json`?"},
      {{"grow", "--xyz"}, ""},
      {{"fourier"}, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args[0] + " " + c.args.back());
    const auto r = run_program("dla", c.args);
    EXPECT_EQ(r.status, 2);
    // With no near word the message must not contain a tip at all, rather than an empty or
    // far-fetched one.
    if (c.tip.empty()) {
      EXPECT_EQ(r.err.find("tip:"), std::string::npos) << r.err;
    } else {
      // The blank lines on both sides fix the tip's place between the error and the usage. The
      // match stops after "Usage: dla", so it holds for the top level and for a subcommand.
      EXPECT_NE(r.err.find("\n\n  tip: " + c.tip + "\n\nUsage: dla"), std::string::npos) << r.err;
    }
  }
}

TEST(DlaCli, HelpAndVersionThatCannotBeWrittenFail) {
  for (const char* word : {"--help", "--version"}) {
    // Writes to /dev/full fail as on a full disk. The shell is there for the redirection: the word
    // after the script becomes $0, so the path needs no quoting inside it, and exec replaces the
    // shell, so the status is that of dla itself.
    const auto r =
        run_program("/bin/sh", {"-c", "exec \"$0\" " + std::string(word) + " > /dev/full",
                                (testsupport::bin_dir() / "dla").string()});
    // Status 1 and not 2, because the command line was right and the failure came while writing.
    EXPECT_EQ(r.status, 1) << word;
    EXPECT_EQ(r.err, "error: cannot write standard output\n") << word;
  }
}

}  // namespace
