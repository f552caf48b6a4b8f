// Built for both programs: with MODEL_2D_ONLY the record has no `dim`.
#include "cli.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace model {
namespace {

Cli parsed(std::vector<std::string> words) {
  words.insert(words.begin(), "model");
  auto result = parse_cli(words);
  if (auto* exit = std::get_if<cmdline::Exit>(&result)) {
    ADD_FAILURE() << exit->text;
    return {};
  }
  return std::get<Cli>(result);
}

#ifndef MODEL_2D_ONLY
constexpr const char* kDim = "dim: 2, ";
#else
constexpr const char* kDim = "";
#endif

TEST(Cli, StartLineOfATypicalRun) {
  EXPECT_EQ(start_line(parsed({"7", "5000", "0.5", "out.csv"})),
            std::string("Running: Cli { ") + kDim +
                "seed: 7, max_particles: 5000, stick_probability: 0.5, csv_path: \"out.csv\" }\n");
}

TEST(Cli, FieldsTakeTheirWholeRange) {
  const Cli cli = parsed({"--", "+18446744073709551615", "18446744073709551615", "-1e39", "p"});
  EXPECT_EQ(cli.seed, 18446744073709551615u);
  EXPECT_EQ(cli.max_particles, 18446744073709551615u);
  EXPECT_EQ(cli.stick_probability, -std::numeric_limits<float>::infinity());
}

#ifndef MODEL_2D_ONLY
TEST(Cli, DimFromEverySpelling) {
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
#endif

}  // namespace
}  // namespace model
