// End-to-end tests of the command line of `dla`: the version, help at every
// level, command-line errors with status 2 and the shared options' checks.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "run_program.hpp"

namespace {

using testsupport::run_program;

// The expected version is a string macro set when the test is compiled, so test and program have
// to be built with the same project version.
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
  // A search from the right that starts at position 0 can match only there, so this tests that the
  // help begins with the usage line.
  EXPECT_EQ(top.out.rfind("Usage: dla <COMMAND>\n", 0), 0u) << top.out;
  for (const std::string sub : {"dimension", "image", "plot"}) {
    // The line break, two spaces and trailing space pin the entry in the command list; the word
    // inside a sentence would not match.
    EXPECT_NE(top.out.find("\n  " + sub + " "), std::string::npos) << sub;
    const auto own = run_program("dla", {sub, "--help"});
    EXPECT_EQ(own.status, 0) << sub;
    EXPECT_NE(own.out.find("Usage: dla " + sub + " [OPTIONS]"), std::string::npos) << own.out;
    // Both ways of asking for a subcommand's help must print the same text.
    EXPECT_EQ(run_program("dla", {"help", sub}).out, own.out) << sub;
  }
  // No words at all: the help on standard error, status 2.
  const auto none = run_program("dla", {});
  // The text is the same as for --help, but the status and the stream mark it as an error.
  EXPECT_EQ(none.status, 2);
  EXPECT_EQ(none.err, top.out);
}

TEST(DlaCli, CommandLineErrorsHaveStatusTwo) {
  struct Case {
    std::vector<std::string> args;
    std::string first_line;
  };
  // The ranges fail in different ways: no colon, reversed ends, a zero low end and an infinite
  // high end. The size -3 is reported as an unexpected argument and not as a bad value, because of
  // its leading dash.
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
    // Only the first line and the closing hint are compared, so the usage text or tips between
    // them may change freely. Without any newline, find gives npos and the whole text is compared.
    EXPECT_EQ(r.err.substr(0, r.err.find('\n')), c.first_line);
    EXPECT_TRUE(r.err.ends_with("For more information, try '--help'.\n")) << r.err;
  }
}

}  // namespace
