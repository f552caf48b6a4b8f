// The command line of both programs: `model` with --dim, `model-2d` without.
#include "model/command_line.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace model {
namespace {

// Feeds word lists through parse_cli and checks the resulting fields, the start line or the exit
// status. This helper puts a program name in front, because parse_cli takes a whole argv. On an
// Exit it records a failure with the exit's text and returns a default `Cli`, so the calling test
// carries on; the test that expects a refusal calls parse_cli directly.
Cli parsed(std::vector<std::string> words, Program program = Program::Model) {
  words.insert(words.begin(), "model");
  auto result = parse_cli(words, program);
  if (auto* exit = std::get_if<dla::cmdline::Exit>(&result)) {
    ADD_FAILURE() << exit->text;
    return {};
  }
  return std::get<Cli>(result);
}

// Each program with the text its start line carries before the seed.
struct ProgramCase {
  const char* name;
  Program program;
  const char* dim;
};
constexpr ProgramCase kPrograms[] = {{"model", Program::Model, "dim: 2, "},
                                     {"model-2d", Program::Model2d, ""}};

TEST(Cli, StartLineOfATypicalRun) {
  for (const ProgramCase& c : kPrograms) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(
        start_line(parsed({"7", "5000", "0.5", "out.csv"}, c.program), c.program),
        std::string("Running: Cli { ") + c.dim +
            "seed: 7, max_particles: 5000, stick_probability: 0.5, csv_path: \"out.csv\" }\n");
  }
}

TEST(Cli, FieldsTakeTheirWholeRange) {
  for (const ProgramCase& c : kPrograms) {
    SCOPED_TRACE(c.name);
    // The leading "--" ends the options, so "-1e39" is taken as a value. It lies beyond the float
    // range of about 3.4e38 and becomes negative infinity, while 2^64 - 1 still fits both
    // integers.
    const Cli cli =
        parsed({"--", "+18446744073709551615", "18446744073709551615", "-1e39", "p"}, c.program);
    EXPECT_EQ(cli.seed, 18446744073709551615u);
    EXPECT_EQ(cli.max_particles, 18446744073709551615u);
    EXPECT_EQ(cli.stick_probability, -std::numeric_limits<float>::infinity());
  }
}

TEST(Cli, OnlyTheFullProgramTakesDim) {
  // The four positional words are valid by themselves, which leaves --dim as the reason for status
  // 2.
  auto result = parse_cli({"model-2d", "--dim", "3", "1", "2", "1", "a"}, Program::Model2d);
  ASSERT_TRUE(std::holds_alternative<dla::cmdline::Exit>(result));
  EXPECT_EQ(std::get<dla::cmdline::Exit>(result).status, 2);
}

TEST(Cli, DimFromEverySpelling) {
  // The value 3 differs from the default 2, so an option that was silently ignored would show.
  for (const auto& words :
       std::vector<std::vector<std::string>>{{"-d", "3", "1", "2", "1", "a"},
                                             {"-d3", "1", "2", "1", "a"},
                                             {"--dim=3", "1", "2", "1", "a"},
                                             {"1", "2", "1", "a", "--dim", "3"},
                                             {"--dim", "+3", "1", "2", "1", "a"}}) {
    EXPECT_EQ(parsed(words).dim, 3u);
  }
  EXPECT_EQ(parsed({"--dim", "4294967295", "1", "2", "1", "a"}).dim, 4294967295u);
}

}  // namespace
}  // namespace model
