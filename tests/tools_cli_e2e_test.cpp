// End-to-end tests of the command line of `tools`: help screens, every error of
// the parser, the diagnostic echo and the exit statuses.
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "run_program.hpp"

namespace {

using testsupport::in;
using testsupport::run_program;
using testsupport::TempDir;

// The help screens are compared whole and byte for byte, so column padding and the final newline
// count. This one serves two outcomes: on standard output with status 0 when help is asked for,
// and on standard error with status 2 when no arguments are given.
const std::string kTopHelp =
    "Usage: tools <COMMAND>\n"
    "\n"
    "Commands:\n"
    "  render\n"
    "  box-count\n"
    "  help       Print this message or the help of the given subcommand(s)\n"
    "\n"
    "Options:\n"
    "  -h, --help  Print help\n";

const std::string kBoxCountHelp =
    "Usage: tools box-count [OPTIONS] <PATH> <OUTPUT>\n"
    "\n"
    "Arguments:\n"
    "  <PATH>\n"
    "  <OUTPUT>\n"
    "\n"
    "Options:\n"
    "  -f, --format <FORMAT>  [default: positions] [possible values: full-data-json, positions]\n"
    "  -h, --help             Print help\n";

const std::string kRenderHelp =
    "Usage: tools render\n"
    "\n"
    "Options:\n"
    "  -h, --help  Print help\n";

// Each usage text opens with a newline, and so does kHint. Appended to an error line that ends in
// its own newline, they give paragraphs parted by one blank line: error, usage, hint. Dropping the
// leading newline here would break the expected text of every case built from it.
const std::string kTopUsage = "\nUsage: tools <COMMAND>\n";
const std::string kBoxCountUsage = "\nUsage: tools box-count [OPTIONS] <PATH> <OUTPUT>\n";
const std::string kHint = "\nFor more information, try '--help'.\n";
// Has no leading newline, unlike the usage texts, because the list stands directly under the error
// line. The cases that use it expect no usage paragraph.
const std::string kPossible = "  [possible values: full-data-json, positions]\n";

// One command line and the complete result expected of it. The cases fill the fields by position,
// and `out` and `err` have the same type, so swapping them still compiles.
struct Case {
  std::string name;
  // The words after the program name; the test supplies argv[0] separately.
  std::vector<std::string> args;
  std::string out;
  std::string err;
  int status;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of Case. It
// makes failure messages show the case's name in place of a dump of the object.
void PrintTo(const Case& c, std::ostream* os) {
  *os << c.name;
}

// Each case runs in an empty folder and must leave it empty: no command line
// of this table reads or writes a file.
class ToolsCommandLine : public testing::TestWithParam<Case> {};

TEST_P(ToolsCommandLine, WritesExactlyTheExpectedTexts) {
  const Case& c = GetParam();
  TempDir dir;
  // argv[0] is set to "tools" because the usage lines repeat the name of the invocation, and the
  // expected texts spell it that way.
  const auto r = run_program("tools", c.args, in(dir, "tools"));
  EXPECT_EQ(r.out, c.out);
  EXPECT_EQ(r.err, c.err);
  EXPECT_EQ(r.status, c.status);
  // The child runs in this folder, so a relative output path would appear here. In
  // format_unknown_joined, for example, creating `b` before rejecting the format would fail this
  // check.
  EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
}

// Builds the echo expected for a parsed box-count command. The arguments are inserted as given:
// `format` is the bare variant name, such as Positions, while `path` and `output` must already
// carry their quotes and escapes.
std::string echo_box_count(const std::string& format, const std::string& path,
                           const std::string& output) {
  return "[src/tools_cli:43] &args = BoxCount(\n"
         "    BoxCountCli {\n"
         "        format: " +
         format +
         ",\n"
         "        path: " +
         path +
         ",\n"
         "        output: " +
         output +
         ",\n"
         "    },\n"
         ")\n";
}

const std::string kRenderEcho = "[src/tools_cli:43] &args = Render(\n    RenderCli,\n)\n";

// Requested help goes to standard output with status 0; only the run without arguments puts it on
// standard error with status 2. In box_count_short_help_after_arguments the output path is
// missing, yet -h wins over that error. The last case pins the echo as the whole effect of
// `render`.
INSTANTIATE_TEST_SUITE_P(
    Screens, ToolsCommandLine,
    testing::Values(
        Case{"no_arguments_show_help_on_stderr", {}, "", kTopHelp, 2},
        Case{"short_help", {"-h"}, kTopHelp, "", 0}, Case{"long_help", {"--help"}, kTopHelp, "", 0},
        Case{"help_subcommand", {"help"}, kTopHelp, "", 0},
        Case{"help_of_box_count", {"help", "box-count"}, kBoxCountHelp, "", 0},
        Case{"box_count_help", {"box-count", "--help"}, kBoxCountHelp, "", 0},
        Case{
            "box_count_short_help_after_arguments", {"box-count", "a", "-h"}, kBoxCountHelp, "", 0},
        Case{"help_of_render", {"help", "render"}, kRenderHelp, "", 0},
        Case{"render_help", {"render", "-h"}, kRenderHelp, "", 0},
        Case{"render", {"render"}, "", kRenderEcho, 0}),
    [](const auto& info) { return info.param.name; });

// Every case here expects status 2, empty standard output and the hint as the last paragraph.
// Since standard error is compared whole, an echo before the error would fail too. A bad or
// missing format is answered with the possible values instead of the usage, and an empty path or
// output with neither.
INSTANTIATE_TEST_SUITE_P(
    Errors, ToolsCommandLine,
    testing::Values(
        Case{"unknown_subcommand",
             {"frobnicate"},
             "",
             "error: unrecognized subcommand 'frobnicate'\n" + kTopUsage + kHint,
             2},
        Case{"help_of_unknown_subcommand",
             {"help", "frobnicate"},
             "",
             "error: unrecognized subcommand 'frobnicate'\n" + kTopUsage + kHint,
             2},
        Case{"subcommand_names_are_exact",
             {"Render"},
             "",
             "error: unrecognized subcommand 'Render'\n" + kTopUsage + kHint,
             2},
        Case{"unknown_top_option",
             {"--verbose"},
             "",
             "error: unexpected argument '--verbose' found\n" + kTopUsage + kHint,
             2},
        Case{"unknown_box_count_option",
             {"box-count", "-x", "a", "b"},
             "",
             "error: unexpected argument '-x' found\n\n  tip: to pass '-x' as a value, use '-- "
             "-x'\n" +
                 kBoxCountUsage + kHint,
             2},
        Case{"unknown_long_option",
             {"box-count", "--output=x", "a", "b"},
             "",
             "error: unexpected argument '--output' found\n" + kBoxCountUsage + kHint,
             2},
        Case{"render_takes_no_arguments",
             {"render", "x"},
             "",
             "error: unexpected argument 'x' found\n\nUsage: tools render\n" + kHint,
             2},
        Case{"third_positional",
             {"box-count", "a", "b", "c"},
             "",
             "error: unexpected argument 'c' found\n" + kBoxCountUsage + kHint,
             2},
        Case{"output_missing",
             {"box-count", "a"},
             "",
             "error: the following required arguments were not provided:\n  <OUTPUT>\n" +
                 kBoxCountUsage + kHint,
             2},
        Case{"path_and_output_missing",
             {"box-count", "-f", "positions"},
             "",
             "error: the following required arguments were not provided:\n  <PATH>\n  <OUTPUT>\n" +
                 kBoxCountUsage + kHint,
             2},
        Case{"format_is_case_sensitive",
             {"box-count", "-f", "Positions", "a", "b"},
             "",
             "error: invalid value 'Positions' for '--format <FORMAT>'\n" + kPossible + kHint,
             2},
        Case{"format_unknown_joined",
             {"box-count", "--format=csv", "a", "b"},
             "",
             "error: invalid value 'csv' for '--format <FORMAT>'\n" + kPossible + kHint,
             2},
        Case{"format_twice",
             {"box-count", "-f", "positions", "--format", "positions", "a", "b"},
             "",
             "error: the argument '--format <FORMAT>' cannot be used multiple times\n" +
                 kBoxCountUsage + kHint,
             2},
        Case{"format_without_value",
             {"box-count", "a", "b", "-f"},
             "",
             "error: a value is required for '--format <FORMAT>' but none was supplied\n" +
                 kPossible + kHint,
             2},
        Case{"format_empty",
             {"box-count", "--format=", "a", "b"},
             "",
             "error: a value is required for '--format <FORMAT>' but none was supplied\n" +
                 kPossible + kHint,
             2},
        Case{"empty_path",
             {"box-count", "", "b"},
             "",
             "error: a value is required for '<PATH>' but none was supplied\n" + kHint,
             2},
        Case{"empty_output",
             {"box-count", "a", ""},
             "",
             "error: a value is required for '<OUTPUT>' but none was supplied\n" + kHint,
             2}),
    [](const auto& info) { return info.param.name; });

// The echo of each spelling of the box-count command line, with the input
// missing: the run then fails after the echo, with status 101.
struct EchoCase {
  std::string name;
  std::vector<std::string> args;
  // Only the start of standard error; the failure report that follows is checked by shape, not
  // wording.
  std::string echo;
};

void PrintTo(const EchoCase& c, std::ostream* os) {
  *os << c.name;
}

class BoxCountEcho : public testing::TestWithParam<EchoCase> {};

TEST_P(BoxCountEcho, EchoesTheParsedCommandFirst) {
  TempDir dir;
  const auto r = run_program("tools", GetParam().args, in(dir));
  // This must be an ASSERT: it leaves the test when standard error is shorter than the echo, where
  // the substr below would throw std::out_of_range.
  ASSERT_EQ(r.err.substr(0, GetParam().echo.size()), GetParam().echo) << r.err;
  // Then one failure report line about the missing input.
  const std::string report = r.err.substr(GetParam().echo.size());
  // Needed beside the next check, which an empty report would pass: find gives npos, and size() -
  // 1 wraps around to the same value.
  EXPECT_FALSE(report.empty());
  // The first newline must be the last character, which means exactly one line, properly ended.
  EXPECT_EQ(report.find('\n'), report.size() - 1) << report;
  EXPECT_EQ(r.out, "");
  // Status 101, not the parser's 2, shows that the command line was accepted and the run failed
  // later.
  EXPECT_EQ(r.status, 101);
}

// After `--`, words such as -in are taken as paths. In the last case the quotes and the newline
// come back escaped, the valid UTF-8 pair C3 A9 is kept as it is, and the lone byte FF becomes the
// four characters \xFF.
INSTANTIATE_TEST_SUITE_P(
    Spellings, BoxCountEcho,
    testing::Values(EchoCase{"default_format",
                             {"box-count", "in.csv", "out.csv"},
                             echo_box_count("Positions", "\"in.csv\"", "\"out.csv\"")},
                    EchoCase{"long_joined",
                             {"box-count", "--format=positions", "in.csv", "out.csv"},
                             echo_box_count("Positions", "\"in.csv\"", "\"out.csv\"")},
                    EchoCase{"short_separate",
                             {"box-count", "-f", "positions", "in.csv", "out.csv"},
                             echo_box_count("Positions", "\"in.csv\"", "\"out.csv\"")},
                    EchoCase{"full_data_json",
                             {"box-count", "-f", "full-data-json", "history.json", "fd.csv"},
                             echo_box_count("FullDataJson", "\"history.json\"", "\"fd.csv\"")},
                    EchoCase{"short_joined_after_positionals",
                             {"box-count", "h.json", "fd.csv", "-ffull-data-json"},
                             echo_box_count("FullDataJson", "\"h.json\"", "\"fd.csv\"")},
                    EchoCase{"paths_after_double_dash",
                             {"box-count", "--", "-in", "-out"},
                             echo_box_count("Positions", "\"-in\"", "\"-out\"")},
                    EchoCase{"special_characters_escaped",
                             {"box-count", "a \"q\"\n.csv", "caf\xC3\xA9\xFF"},
                             echo_box_count("Positions", "\"a \\\"q\\\"\\n.csv\"",
                                            "\"caf\xC3\xA9\\xFF\"")}),
    [](const auto& info) { return info.param.name; });

// The x values 0 to 4 span 4, and the expected widths are 4/1, 4/2 and 4/3. Counting boxes from x
// = 0, width 4 puts 0 to 3 in one box and 4 in the next, hence 2; width 2 gives 3 and width 4/3
// gives 4. Width 1 would give 5, the number of points, and no such row is expected.
TEST(ToolsRun, BoxCountOfAPositionsFileEchoesAndWritesTheTable) {
  TempDir dir;
  testsupport::write_file(dir / "in.csv", "x,y\n0,0\n1,0\n2,0\n3,0\n4,0\n");
  const auto r = run_program("tools", {"box-count", "in.csv", "fd.csv"}, in(dir));
  EXPECT_EQ(r.err, echo_box_count("Positions", "\"in.csv\"", "\"fd.csv\"") +
                       "[src/tools/boxcount:122] particles.len() = 5\n");
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.status, 0);
  // read_file yields nullopt for a missing file, which compares unequal to the text, so that case
  // fails the check without throwing.
  EXPECT_EQ(testsupport::read_file(dir / "fd.csv"),
            "w,n_occupied\n4.0,2\n2.0,3\n1.3333333333333333,4\n");
}

// Usage lines show the name the program was invoked by.
TEST(ToolsInvokedName, UsageShowsTheNameOfTheInvocation) {
  struct NameCase {
    std::string argv0;
    std::string usage;
  };
  // A folder in front of the name is dropped. An empty name and one that is not valid UTF-8 both
  // fall back to `arborix`. The \xFF escape ends at the `n`; a following hex digit would be read
  // as part of it.
  const std::vector<NameCase> cases = {
      {"/opt/bin/dla-tools", "Usage: dla-tools <COMMAND>\n"},
      {"analyse", "Usage: analyse <COMMAND>\n"},
      {"", "Usage: arborix <COMMAND>\n"},
      {"bad\xFFname", "Usage: arborix <COMMAND>\n"},
  };
  for (const auto& c : cases) {
    TempDir dir;
    // The unknown subcommand is there to provoke an error that prints the usage. An empty argv0 is
    // still passed as a present value, distinct from leaving it out.
    const auto r = run_program("tools", {"frobnicate"}, in(dir, c.argv0));
    // The newlines on both sides make the usage a paragraph of its own, so a name with its folder
    // still attached would not match.
    EXPECT_NE(r.err.find("\n\n" + c.usage + "\n"), std::string::npos) << r.err;
    EXPECT_EQ(r.status, 2);
  }
}

TEST(ToolsInvokedName, ThroughASymbolicLinkOfAnotherName) {
  TempDir dir;
  const auto link = dir / "measure";
  std::filesystem::create_symlink(testsupport::bin_dir() / "tools", link);
  // The link is both the file executed and argv[0]. Expecting `measure` shows that the name comes
  // from the invocation, not from the link's target, which would give `tools`.
  const auto r = run_program(link.string(), {"box-count", "--help"}, in(dir, link.string()));
  EXPECT_EQ(r.out.substr(0, r.out.find('\n')),
            "Usage: measure box-count [OPTIONS] <PATH> <OUTPUT>");
  EXPECT_EQ(r.status, 0);
}

}  // namespace
