// End-to-end tests of `model` and `model-2d`: help screens, every command-line
// error, the start line, the lattice choice, the failure reports and the
// agreement of the two programs.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "run_program.hpp"

namespace {

using testsupport::in;
using testsupport::read_file;
using testsupport::run_program;
using testsupport::TempDir;

// Ends with a newline, and kHint starts with one, so an error report shows a blank line between
// the usage and the hint. The constants below are joined from this one when the program starts, so
// they have to stay after it in this file.
const std::string kUsage =
    "Usage: model [OPTIONS] <SEED> <MAX_PARTICLES> <STICK_PROBABILITY> <CSV_PATH>\n";
// Lacks [OPTIONS], unlike kUsage. It still reads "model" because these tests start model-2d with
// "model" as its invoked name, and the usage line shows that name.
const std::string kUsage2d = "Usage: model <SEED> <MAX_PARTICLES> <STICK_PROBABILITY> <CSV_PATH>\n";
const std::string kHint = "\nFor more information, try '--help'.\n";

// Shared by both help screens, which differ in their usage line and in their options.
const std::string kArguments =
    "Arguments:\n"
    "  <SEED>\n"
    "  <MAX_PARTICLES>\n"
    "  <STICK_PROBABILITY>\n"
    "  <CSV_PATH>\n";

// The whole standard output of a help request, compared byte for byte, so the column spacing of
// the options counts too.
const std::string kHelp = kUsage + "\n" + kArguments +
                          "\n"
                          "Options:\n"
                          "  -d, --dim <DIM>  [default: 2]\n"
                          "  -h, --help       Print help\n";

// With no --dim line the option column is narrower: two spaces follow "--help" here, where kHelp
// pads to the width of "--dim <DIM>".
const std::string kHelp2d = kUsage2d + "\n" + kArguments +
                            "\n"
                            "Options:\n"
                            "  -h, --help  Print help\n";

// A report about the words of the command line: message, usage, hint.
std::string word_error(const std::string& message, const std::string& usage) {
  // With "unexpected argument 'extra' found" this gives "error: unexpected argument 'extra'
  // found", a blank line, the usage line, a blank line and the hint. The message carries no
  // newline at its end.
  return "error: " + message + "\n\n" + usage + kHint;
}
// A report about a value that was empty, absent or did not parse. It leaves out the usage line:
// message, blank line, hint.
std::string value_error(const std::string& message) {
  return "error: " + message + "\n" + kHint;
}

// One command line and everything the program must answer to it.
struct Case {
  // Becomes the last part of the test's name, so it may hold letters, digits and underscores only
  // and must be unique within its suite instance. The same name may appear again in another
  // instance, as csv_path_missing does.
  std::string name;
  std::string program;
  std::vector<std::string> args;
  // Help goes to standard output and errors go to standard error, so one of these two texts is
  // empty in every case of the tables below.
  std::string out;
  std::string err;
  // 0 for help, 2 for a command line the parser refuses. Failures after the start line end with
  // 101 instead, as later tests check.
  int status;
};

// GoogleTest finds this overload by the argument's type and uses it to show the parameter. Without
// it a failure would print the raw bytes of the struct.
void PrintTo(const Case& c, std::ostream* os) {
  *os << c.name;
}

// No case of this table gets as far as the start line: nothing is written
// but the parser's text, and the folder stays empty.
class ModelCommandLine : public testing::TestWithParam<Case> {};

// Runs once per table entry, in a fresh folder, and compares both streams exactly rather than
// searching them for a fragment.
TEST_P(ModelCommandLine, WritesExactlyTheParsersText) {
  const Case& c = GetParam();
  TempDir dir;
  // The second argument of in() is the name the program sees as its own. Passing "model" for both
  // programs lets the expected usage lines be constants.
  const auto r = run_program(c.program, c.args, in(dir, "model"));
  EXPECT_EQ(r.out, c.out);
  EXPECT_EQ(r.err, c.err);
  EXPECT_EQ(r.status, c.status);
  // Many cases name out.csv as a relative path, so a program that opened its output before
  // checking all its arguments would leave a file here.
  EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
}

// The missing arguments follow it, one per line and indented by two spaces, in the order of the
// usage line.
const std::string kMissing = "the following required arguments were not provided:";

// Help wins over missing arguments, as in "1 2 -d 3 --help", which lacks two of the four. It also
// wins over a bad value that comes after it, as in "-h abc".
INSTANTIATE_TEST_SUITE_P(
    Help, ModelCommandLine,
    testing::Values(Case{"short", "model", {"-h"}, kHelp, "", 0},
                    Case{"long", "model", {"--help"}, kHelp, "", 0},
                    Case{"after_arguments", "model", {"1", "2", "-d", "3", "--help"}, kHelp, "", 0},
                    Case{"before_an_error", "model", {"-h", "abc"}, kHelp, "", 0},
                    Case{"short_2d", "model-2d", {"-h"}, kHelp2d, "", 0},
                    Case{"long_2d", "model-2d", {"1", "--help"}, kHelp2d, "", 0}),
    [](const auto& info) { return info.param.name; });

// Wrong words take word_error, wrong values take value_error. Some cases sit on an edge:
// 18446744073709551616 is 2^64, one above the largest seed, and 4294967296 is 2^32, one above the
// largest dimension the parser takes. "-0.5" before "--" is read as the short option -0, while
// after "--" the text "-1" is a value and fails as a number. In first_fault_wins the bad seed is
// reported although a fifth argument follows it.
INSTANTIATE_TEST_SUITE_P(
    Errors, ModelCommandLine,
    testing::Values(
        Case{"nothing_given",
             "model",
             {},
             "",
             word_error(kMissing +
                            "\n  <SEED>\n  <MAX_PARTICLES>\n  <STICK_PROBABILITY>\n  <CSV_PATH>",
                        kUsage),
             2},
        Case{"csv_path_missing",
             "model",
             {"7", "5000", "0.5"},
             "",
             word_error(kMissing + "\n  <CSV_PATH>", kUsage),
             2},
        Case{"two_missing_after_dim",
             "model",
             {"--dim", "3", "7", "5000"},
             "",
             word_error(kMissing + "\n  <STICK_PROBABILITY>\n  <CSV_PATH>", kUsage),
             2},
        Case{"fifth_positional",
             "model",
             {"7", "5000", "0.5", "out.csv", "extra"},
             "",
             word_error("unexpected argument 'extra' found", kUsage),
             2},
        Case{"unknown_long_option",
             "model",
             {"--verbose", "7", "5000", "0.5", "out.csv"},
             "",
             word_error("unexpected argument '--verbose' found", kUsage),
             2},
        Case{"unknown_short_option",
             "model",
             {"7", "5000", "0.5", "out.csv", "-x"},
             "",
             word_error(
                 "unexpected argument '-x' found\n\n  tip: to pass '-x' as a value, use '-- -x'",
                 kUsage),
             2},
        Case{"negative_number_before_double_dash",
             "model",
             {"7", "5000", "-0.5", "out.csv"},
             "",
             word_error(
                 "unexpected argument '-0' found\n\n  tip: to pass '-0' as a value, use '-- -0'",
                 kUsage),
             2},
        Case{"empty_csv_path",
             "model",
             {"7", "5000", "0.5", ""},
             "",
             value_error("a value is required for '<CSV_PATH>' but none was supplied"),
             2},
        Case{"dim_twice",
             "model",
             {"-d", "2", "--dim", "3", "7", "5000", "0.5", "out.csv"},
             "",
             word_error("the argument '--dim <DIM>' cannot be used multiple times", kUsage),
             2},
        Case{"dim_twice_same_spelling",
             "model",
             {"-d2", "-d2", "7", "5000", "0.5", "out.csv"},
             "",
             word_error("the argument '--dim <DIM>' cannot be used multiple times", kUsage),
             2},
        Case{"dim_without_value",
             "model",
             {"7", "5000", "0.5", "out.csv", "--dim"},
             "",
             value_error("a value is required for '--dim <DIM>' but none was supplied"),
             2},
        Case{"seed_not_a_number",
             "model",
             {"abc", "5000", "0.5", "out.csv"},
             "",
             value_error("invalid value 'abc' for '<SEED>': invalid digit found in string"),
             2},
        Case{"seed_empty",
             "model",
             {"", "5000", "0.5", "out.csv"},
             "",
             value_error("invalid value '' for '<SEED>': cannot parse integer from empty string"),
             2},
        Case{"seed_too_large",
             "model",
             {"18446744073709551616", "5000", "0.5", "out.csv"},
             "",
             value_error("invalid value '18446744073709551616' for '<SEED>': number too large to "
                         "fit in target type"),
             2},
        Case{"seed_negative_after_double_dash",
             "model",
             {"--", "-1", "5000", "0.5", "out.csv"},
             "",
             value_error("invalid value '-1' for '<SEED>': invalid digit found in string"),
             2},
        Case{
            "max_particles_fraction",
            "model",
            {"7", "1.5", "0.5", "out.csv"},
            "",
            value_error("invalid value '1.5' for '<MAX_PARTICLES>': invalid digit found in string"),
            2},
        Case{"max_particles_too_large",
             "model",
             {"7", "99999999999999999999", "0.5", "out.csv"},
             "",
             value_error("invalid value '99999999999999999999' for '<MAX_PARTICLES>': number too "
                         "large to fit in "
                         "target type"),
             2},
        Case{"stick_probability_not_a_number",
             "model",
             {"7", "5000", "half", "out.csv"},
             "",
             value_error("invalid value 'half' for '<STICK_PROBABILITY>': invalid float literal"),
             2},
        Case{"stick_probability_comma",
             "model",
             {"7", "5000", "0,5", "out.csv"},
             "",
             value_error("invalid value '0,5' for '<STICK_PROBABILITY>': invalid float literal"),
             2},
        Case{
            "stick_probability_empty",
            "model",
            {"7", "5000", "", "out.csv"},
            "",
            value_error(
                "invalid value '' for '<STICK_PROBABILITY>': cannot parse float from empty string"),
            2},
        Case{"dim_out_of_range",
             "model",
             {"--dim", "4294967296", "7", "5000", "0.5", "out.csv"},
             "",
             value_error("invalid value '4294967296' for '--dim <DIM>': 4294967296 is not in "
                         "0..=4294967295"),
             2},
        Case{"dim_negative_joined",
             "model",
             {"--dim=-1", "7", "5000", "0.5", "out.csv"},
             "",
             value_error("invalid value '-1' for '--dim <DIM>': -1 is not in 0..=4294967295"),
             2},
        Case{"dim_not_a_number",
             "model",
             {"-dx", "7", "5000", "0.5", "out.csv"},
             "",
             value_error("invalid value 'x' for '--dim <DIM>': invalid digit found in string"),
             2},
        Case{"first_fault_wins",
             "model",
             {"abc", "5000", "0.5", "out.csv", "extra"},
             "",
             value_error("invalid value 'abc' for '<SEED>': invalid digit found in string"),
             2}),
    [](const auto& info) { return info.param.name; });

// The two-dimensional program has no --dim, so all four spellings of it are unknown. A joined
// value is left out of the report: "--dim=3" is named as '--dim' and "-d2" as '-d'.
INSTANTIATE_TEST_SUITE_P(
    Errors2d, ModelCommandLine,
    testing::Values(
        Case{"dim_is_unknown",
             "model-2d",
             {"-d", "3", "1", "100", "1", "out.csv"},
             "",
             word_error(
                 "unexpected argument '-d' found\n\n  tip: to pass '-d' as a value, use '-- -d'",
                 kUsage2d),
             2},
        Case{"long_dim_is_unknown",
             "model-2d",
             {"--dim", "2", "1", "100", "1", "out.csv"},
             "",
             word_error("unexpected argument '--dim' found", kUsage2d),
             2},
        Case{"joined_dim_is_unknown",
             "model-2d",
             {"--dim=3", "1", "100", "1", "out.csv"},
             "",
             word_error("unexpected argument '--dim' found", kUsage2d),
             2},
        Case{"short_joined_dim_is_unknown",
             "model-2d",
             {"-d2", "1", "100", "1", "out.csv"},
             "",
             word_error(
                 "unexpected argument '-d' found\n\n  tip: to pass '-d' as a value, use '-- -d'",
                 kUsage2d),
             2},
        Case{"csv_path_missing",
             "model-2d",
             {"7", "5000", "0.5"},
             "",
             word_error(kMissing + "\n  <CSV_PATH>", kUsage2d),
             2},
        Case{"fifth_positional",
             "model-2d",
             {"7", "5000", "0.5", "out.csv", "x"},
             "",
             word_error("unexpected argument 'x' found", kUsage2d),
             2},
        Case{"empty_csv_path",
             "model-2d",
             {"7", "5000", "0.5", ""},
             "",
             value_error("a value is required for '<CSV_PATH>' but none was supplied"),
             2},
        Case{"seed_not_a_number",
             "model-2d",
             {"x", "5000", "0.5", "out.csv"},
             "",
             value_error("invalid value 'x' for '<SEED>': invalid digit found in string"),
             2},
        Case{"stick_probability_not_a_number",
             "model-2d",
             {"7", "5000", "1e", "out.csv"},
             "",
             value_error("invalid value '1e' for '<STICK_PROBABILITY>': invalid float literal"),
             2}),
    [](const auto& info) { return info.param.name; });

// Start lines of one-particle runs, which finish at once: the printed stick
// probability and path, and the file written at that path.
struct StartCase {
  // Used as the test's name, with the same limits as in Case.
  std::string name;
  std::string probability;          // as given
  std::string printed_probability;  // as printed
  std::string path;                 // as given
  // The path as quoted in the start line, with the surrounding quotes and the escapes included.
  std::string printed_path;
};

// Keeps failure output to the case's name, as for Case.
void PrintTo(const StartCase& c, std::ostream* os) {
  *os << c.name;
}

// Each case runs both programs, since their start lines differ only in the dim field.
class StartLine : public testing::TestWithParam<StartCase> {};

// One particle is the seed particle itself, so no walker has to stick. That is why NaN, negative
// and infinite probabilities can be run to the end here, although some of them are refused once a
// second particle is needed.
TEST_P(StartLine, PrintsTheParsedArgumentsAndWritesTheSeedParticle) {
  const StartCase& c = GetParam();
  for (const std::string program : {"model", "model-2d"}) {
    TempDir dir;
    // After "--" so that negative probabilities and "-" as a path are values.
    const auto r = run_program(program, {"--", "1", "1", c.probability, c.path}, in(dir, "model"));
    // Only the full program prints its dimension, and with no --dim given it is 2.
    const std::string dim = program == "model" ? "dim: 2, " : "";
    EXPECT_EQ(r.out, "Running: Cli { " + dim + "seed: 1, max_particles: 1, stick_probability: " +
                         c.printed_probability + ", csv_path: " + c.printed_path + " }\n")
        << program;
    EXPECT_EQ(r.err, "") << program;
    EXPECT_EQ(r.status, 0) << program;
    // The file is looked up under the path as given, not as printed, so the escapes must affect
    // the start line alone. A missing file compares unequal to the text and fails here.
    EXPECT_EQ(read_file(dir / c.path), "x,y\n0,0\n") << program;
  }
}

// Varies the probability alone; the path stays plain so that a failure points at the number's
// parsing or printing.
StartCase probability(std::string name, std::string text, std::string printed) {
  return StartCase{std::move(name), std::move(text), std::move(printed), "a.csv", "\"a.csv\""};
}
// Varies the path alone; the probability stays at 1, which prints as 1.0.
StartCase path(std::string name, std::string given, std::string printed) {
  return StartCase{std::move(name), "1", "1.0", std::move(given), std::move(printed)};
}

// Values are held in single precision: 0.30000001 rounds to the same float as 0.3 and prints so,
// and 1e39 exceeds the largest float and becomes inf. The cases also lie on both sides of the
// change to exponent form: 0.0001 stays plain but 0.00001 prints as 1e-5, and 9999999000000000
// stays plain but 2.5e16 does not.
INSTANTIATE_TEST_SUITE_P(
    Probabilities, StartLine,
    testing::Values(
        probability("one", "1", "1.0"), probability("one_point_zero", "1.0", "1.0"),
        probability("one_e_zero", "1e0", "1.0"), probability("half", "0.5", "0.5"),
        probability("plus_tenth", "+0.1", "0.1"), probability("tiny", "0.00001", "1e-5"),
        probability("ten_thousandth", "1E-4", "0.0001"), probability("huge", "2.5e16", "2.5e16"),
        probability("below_exponent_form", "9999999000000000", "9999999000000000.0"),
        probability("rounded_to_float", "0.30000001", "0.3"), probability("above_one", "7", "7.0"),
        probability("infinity", "Infinity", "inf"), probability("overflow", "1e39", "inf"),
        probability("not_a_number", "NaN", "NaN"), probability("negative_zero", "-0.0", "-0.0"),
        probability("negative", "-0.25", "-0.25")),
    [](const auto& info) { return info.param.name; });

// Quotes, backslashes and control characters are escaped, and so is the no-break space, which
// could not be told from a plain one. The accented letter prints as it is. Bytes that are not
// UTF-8 appear one by one as \xFF and \xFE. A lone "-" is an ordinary file name, not standard
// output.
INSTANTIATE_TEST_SUITE_P(
    Paths, StartLine,
    testing::Values(path("plain", "out.csv", "\"out.csv\""),
                    path("space", "a b.csv", "\"a b.csv\""),
                    path("double_quote", "q\"uote.csv", "\"q\\\"uote.csv\""),
                    path("single_quote", "it's.csv", "\"it\\'s.csv\""),
                    path("backslash", "back\\slash.csv", "\"back\\\\slash.csv\""),
                    path("tab", "tab\t.csv", "\"tab\\t.csv\""),
                    path("newline", "new\nline.csv", "\"new\\nline.csv\""),
                    path("carriage_return", "cr\r.csv", "\"cr\\r.csv\""),
                    path("escape_character", "\x1b[0m.csv", "\"\\u{1b}[0m.csv\""),
                    path("delete", "del\x7f.csv", "\"del\\u{7f}.csv\""),
                    path("accented", "caf\xC3\xA9.csv", "\"caf\xC3\xA9.csv\""),
                    path("no_break_space", "a\xC2\xA0z.csv", "\"a\\u{a0}z.csv\""),
                    path("invalid_utf8", "bad\xFF\xFE.csv", "\"bad\\xFF\\xFE.csv\""),
                    path("dash", "-", "\"-\"")),
    [](const auto& info) { return info.param.name; });

// The lattice shows in the file's header: x,y for two dimensions and r0,r1,r2 for three.
TEST(ModelDim, TwoAndThreeChooseTheLattice) {
  struct DimCase {
    std::vector<std::string> args;
    std::string dim;
    std::string file;
  };
  // The last case joins the value to the short option and asks for zero particles, which still
  // gives the seed particle.
  const std::vector<DimCase> cases = {
      {{"1", "1", "1", "a.csv"}, "2", "x,y\n0,0\n"},
      {{"--dim", "2", "1", "1", "1", "a.csv"}, "2", "x,y\n0,0\n"},
      {{"--dim", "3", "1", "1", "1", "a.csv"}, "3", "r0,r1,r2\n0,0,0\n"},
      {{"-d3", "1", "0", "1", "a.csv"}, "3", "r0,r1,r2\n0,0,0\n"},
  };
  for (const auto& c : cases) {
    TempDir dir;
    const auto r = run_program("model", c.args, in(dir, "model"));
    // "Running: Cli { dim: " has 20 characters, and a one-digit dimension with the comma and space
    // after it makes 23. A longer dimension would need another length.
    EXPECT_EQ(r.out.substr(0, 23), "Running: Cli { dim: " + c.dim + ", ");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(read_file(dir / "a.csv"), c.file);
  }
}

// Checks the shape of a grown file, not its positions: the header, the seed particle first, then
// the row and column counts.
TEST(ModelDim, CubicRunGrowsInThreeColumns) {
  TempDir dir;
  const auto r = run_program("model", {"--dim", "3", "5", "200", "1", "a.csv"}, in(dir, "model"));
  ASSERT_EQ(r.status, 0) << r.err;
  // A missing file becomes an empty text, so the checks below fail with a message instead of
  // reading an empty optional.
  const std::string file = read_file(dir / "a.csv").value_or("");
  EXPECT_EQ(file.substr(0, 15), "r0,r1,r2\n0,0,0\n");
  // 200 particles and one header line.
  EXPECT_EQ(std::count(file.begin(), file.end(), '\n'), 201);
  // Three columns mean two commas a line, in the header as well.
  EXPECT_EQ(std::count(file.begin(), file.end(), ','), 2 * 201);
}

// The parser takes any unsigned 32-bit number as a dimension. The refusal therefore comes later
// than a parse error: the start line is already out, and the status is 101, not 2.
TEST(ModelDim, OtherDimensionsStopAfterTheStartLine) {
  // The neighbours of 2 and 3, zero, and 4294967295, the largest value the parser lets through.
  for (const std::string dim : {"0", "1", "4", "4294967295"}) {
    TempDir dir;
    const auto r = run_program("model", {"--dim", dim, "1", "100", "1", "a.csv"}, in(dir, "model"));
    EXPECT_EQ(r.out,
              "Running: Cli { dim: " + dim +
                  ", seed: 1, max_particles: 100, stick_probability: 1.0, csv_path: \"a.csv\" }\n");
    EXPECT_EQ(r.err, "Model not compiled with " + dim + " dimensional support\n");
    EXPECT_EQ(r.status, 101);
    EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
  }
}

TEST(ModelParticles, ZeroAndOneGiveTheSeedParticleAlone) {
  for (const std::string program : {"model", "model-2d"}) {
    // Zero is not an error, since the seed particle is there before any growth, and a leading plus
    // sign is accepted in a count.
    for (const std::string n : {"0", "1", "+1"}) {
      TempDir dir;
      const auto r = run_program(program, {"1", n, "1", "a.csv"}, in(dir, "model"));
      EXPECT_EQ(r.status, 0);
      EXPECT_EQ(read_file(dir / "a.csv"), "x,y\n0,0\n");
    }
  }
}

// A probability that can never let a walker stick is refused after the start
// line when the aggregate needs a second particle.
TEST(ModelStickProbability, RefusedWhenNoWalkerCouldEverStick) {
  for (const std::string program : {"model", "model-2d"}) {
    // Both zeros, negatives and NaN. Since NaN compares false with everything, a test written as
    // "p <= 0" would let it through.
    for (const std::string p : {"0", "-0.0", "-1", "nan", "-inf"}) {
      TempDir dir;
      // Two particles is the smallest run in which a walker has to stick. The "--" keeps "-1" and
      // "-inf" from being read as options.
      const auto r = run_program(program, {"--", "1", "2", p, "a.csv"}, in(dir, "model"));
      EXPECT_EQ(r.out.substr(0, 9), "Running: ");
      // rfind with position 0 can match only at the start, so this is a "starts with" check; the
      // printed value after it is not compared.
      EXPECT_EQ(r.err.rfind("Stick probability must be greater than 0, got ", 0), 0u) << r.err;
      // The first newline is the last character, so the report is exactly one line. An empty text
      // would pass this check by itself, npos being equal to 0 - 1, which is why the check above
      // has to go with it.
      EXPECT_EQ(r.err.find('\n'), r.err.size() - 1);
      EXPECT_EQ(r.status, 101);
      EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
    }
  }
  TempDir dir;
  // 1e-45 is not zero in single precision: it rounds to the smallest positive float, about
  // 1.4e-45.
  const auto tiny = run_program("model", {"3", "2", "1e-45", "a.csv"}, in(dir, "model"));
  EXPECT_EQ(tiny.status, 0) << "a positive probability, however small, is a valid run";
  EXPECT_EQ(std::count(tiny.out.begin(), tiny.out.end(), '\n'), 1);
}

// The path is not checked up front: the start line is printed, and a bad path is reported with
// status 101, not as a command-line error.
TEST(ModelExport, UnwritablePathsFailAfterTheRun) {
  TempDir dir;
  std::filesystem::create_directory(dir / "folder");
  struct ExportCase {
    std::string path;
    // Stops before the closing bracket, so what follows the error number is left unchecked.
    std::string description_start;
  };
  // Three ways to fail: the parent folder is missing, the path is a folder, and a device that
  // opens normally but refuses every write. The last one shows that write errors are noticed, not
  // only open errors.
  const std::vector<ExportCase> cases = {
      {"missing/a.csv", "No such file or directory (os error 2"},
      {"folder", "Is a directory (os error 21"},
      {"/dev/full", "No space left on device (os error 28"},
  };
  for (const std::string program : {"model", "model-2d"}) {
    for (const auto& c : cases) {
      const auto r = run_program(program, {"7", "300", "1", c.path}, in(dir, "model"));
      EXPECT_EQ(r.out.substr(0, 9), "Running: ");
      EXPECT_EQ(r.err.rfind("Failed to write: " + c.description_start, 0), 0u) << r.err;
      EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << r.err;
      EXPECT_EQ(r.status, 101);
    }
  }
  // The program must not create missing parent folders.
  EXPECT_FALSE(std::filesystem::exists(dir / "missing"));
}

TEST(ModelExport, ReadOnlyFolderIsRefused) {
  // Root may write to a read-only folder, so the run would succeed and the test would fail for the
  // wrong reason.
  if (geteuid() == 0) GTEST_SKIP() << "permissions do not bind the superuser";
  TempDir dir;
  std::filesystem::create_directory(dir / "ro");
  // The owner may list and enter the folder but not create files in it.
  std::filesystem::permissions(
      dir / "ro", std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
  const auto r = run_program("model", {"7", "10", "1", "ro/a.csv"}, in(dir, "model"));
  EXPECT_EQ(r.err.rfind("Failed to write: Permission denied (os error 13", 0), 0u) << r.err;
  EXPECT_EQ(r.status, 101);
}

TEST(ModelExport, ExistingFileIsReplaced) {
  TempDir dir;
  // The old text is longer than the 8 bytes of the new file, so writing over it without truncating
  // would leave its tail behind.
  testsupport::write_file(dir / "a.csv", "old content that is longer than the new one\n");
  const auto r = run_program("model", {"1", "1", "1", "a.csv"}, in(dir, "model"));
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(read_file(dir / "a.csv"), "x,y\n0,0\n");
}

// The start line reaches the reader before the simulation ends: a run that
// is stopped on the way has already written it.
TEST(ModelStartLine, IsFlushedBeforeTheSimulation) {
  TempDir dir;
  testsupport::RunOptions options = in(dir, "model");
  // The runner stops the program after one second. A hundred million particles that stick once in
  // a million tries cannot be done by then.
  options.timeout_seconds = 1;
  const auto r = run_program("model", {"1", "100000000", "0.000001", "a.csv"}, options);
  // If the run ended by itself, its output would prove nothing about the flush, so the test stops
  // here.
  ASSERT_TRUE(r.timed_out);
  // Output to something other than a terminal is usually held in a buffer, which is lost when the
  // process is killed. The line can arrive here only if it was flushed before the growth began.
  EXPECT_EQ(r.out,
            "Running: Cli { dim: 2, seed: 1, max_particles: 100000000, stick_probability: 1e-6, "
            "csv_path: "
            "\"a.csv\" }\n");
  EXPECT_FALSE(std::filesystem::exists(dir / "a.csv"));
}

TEST(ModelStartLine, UnwritableStandardOutputStopsTheRun) {
  TempDir dir;
  const std::string model = (testsupport::bin_dir() / "model").string();
  // The shell is needed for the redirection, and the program's path reaches it as $0. With exec
  // the program replaces the shell, so the status checked below is its own. Writes to /dev/full
  // fail with "no space left".
  const auto r =
      run_program("/bin/sh", {"-c", "exec \"$0\" 1 1 1 a.csv > /dev/full", model}, in(dir));
  EXPECT_EQ(r.err,
            "failed printing to stdout: No space left on device (os error 28, kind StorageFull)\n");
  EXPECT_EQ(r.status, 101);
  // A run of one particle would end at once, so an empty folder means the program gave up before
  // the export.
  EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
}

// Standard output is a pipe whose reader has already gone. The program starts
// with the broken-pipe signal at its default disposition (the runner restores
// it), and still ends with a failure report, not silently killed by the signal.
TEST(ModelStartLine, ClosedPipeOnStandardOutputStopsTheRunWithAReport) {
  for (const std::string program : {"model", "model-2d"}) {
    TempDir dir;
    const std::string exe = (testsupport::bin_dir() / program).string();
    // The pause gives "true" time to exit, so that the write meets a pipe without a reader. A
    // pipeline's status is that of its last command, here "true", so the program's own status is
    // echoed to standard error. A death by the signal would show there as 141.
    const auto r = run_program(
        "/bin/sh", {"-c", "( sleep 0.3; \"$0\" 1 1 1 a.csv; echo \"status $?\" >&2 ) | true", exe},
        in(dir));
    EXPECT_EQ(r.err,
              "failed printing to stdout: Broken pipe (os error 32, kind BrokenPipe)\n"
              "status 101\n")
        << program;
    EXPECT_TRUE(std::filesystem::is_empty(dir.path())) << program;
  }
}

// The usage line takes the last component of the invoked path. An empty name, or one that is not
// valid UTF-8, falls back to a built-in name.
TEST(ModelNames, UsageShowsTheInvokedName) {
  struct NameCase {
    std::optional<std::string> argv0;
    std::string usage;
  };
  const std::vector<NameCase> cases = {
      {"/usr/local/bin/grow", "Usage: grow [OPTIONS] <SEED>"},
      {"./dla", "Usage: dla [OPTIONS] <SEED>"},
      {"", "Usage: arborix [OPTIONS] <SEED>"},
      {"bad\xFFname", "Usage: arborix [OPTIONS] <SEED>"},
  };
  for (const auto& c : cases) {
    TempDir dir;
    const auto r = run_program("model", {"--help"}, in(dir, c.argv0));
    EXPECT_EQ(r.out.substr(0, c.usage.size()), c.usage);
    // One argument out of four gives a missing-argument report, which must show the same name as
    // the help. The two newlines in the search are the blank line before the usage.
    const auto e = run_program("model", {"1"}, in(dir, c.argv0));
    EXPECT_NE(e.err.find("\n\n" + c.usage), std::string::npos) << e.err;
  }
}

TEST(ModelNames, ThroughASymbolicLink) {
  TempDir dir;
  for (const std::string program : {"model", "model-2d"}) {
    // Differs from the real file's name, so the check tells whether the usage follows the link or
    // its target.
    const auto link = dir / ("grow-" + program);
    std::filesystem::create_symlink(testsupport::bin_dir() / program, link);
    const auto r = run_program(link.string(), {"1", "2"}, in(dir, link.string()));
    // The space at the end makes the name match as a whole: "grow-model " is not found in
    // "grow-model-2d ".
    EXPECT_NE(r.err.find("\nUsage: grow-" + program + " "), std::string::npos) << r.err;
    EXPECT_EQ(r.status, 2);
  }
}

// Both programs grow the same aggregate from the same arguments.
TEST(ModelTwoDimensionalBuild, WritesTheSameFileAsTheFullBuild) {
  struct Run {
    std::string seed, particles, probability;
  };
  // Includes the smallest and the largest 64-bit seed, a low probability that makes most contacts
  // fail, and a probability of 2, above one.
  for (const Run& run : std::vector<Run>{{"7", "2000", "0.5"},
                                         {"1", "500", "1"},
                                         {"18446744073709551615", "300", "0.05"},
                                         {"0", "1000", "2"}}) {
    TempDir dir;
    // Both programs write to the same folder, so the file names must differ or the second run
    // would replace the first one's result.
    const auto full = run_program("model", {run.seed, run.particles, run.probability, "full.csv"},
                                  in(dir, "model"));
    const auto flat = run_program("model-2d", {run.seed, run.particles, run.probability, "2d.csv"},
                                  in(dir, "model"));
    ASSERT_EQ(full.status, 0);
    ASSERT_EQ(flat.status, 0);
    const auto a = read_file(dir / "full.csv");
    // Two missing files would compare equal, and the line count below reads through the optional,
    // so the file has to be there first.
    ASSERT_TRUE(a.has_value());
    EXPECT_EQ(a, read_file(dir / "2d.csv")) << "seed " << run.seed;
    // One line per particle and the header: 2000 particles give 2001 newlines. This rules out two
    // files that agree but are both cut short.
    EXPECT_EQ(std::count(a->begin(), a->end(), '\n'), std::stol(run.particles) + 1);
  }
}

}  // namespace
