// Option texts of a sweep: which are accepted, what they mean, and that every
// refusal says which option and text it refuses.
#include "dla/sweep/space.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dla/sweep/number_text.hpp"

namespace dla::sweep {
namespace {

// Checks with GoogleTest what the sweep's parsers accept, how they refuse, how tasks are counted
// and how numbers are written. Seed ranges come from a table with one named test per row, while
// the other tests call the parsers directly, often in a loop over texts. Many checks compare a
// whole message, so a change of wording in the parsers has to be made here too. Refusals by the
// run's own count and stick rules are compared with what those rules return, so their wording is
// not repeated here.
struct seeds_case {
  const char* name;
  const char* text;
  bool ok;
  seed_range want;
};

class SeedRange : public ::testing::TestWithParam<seeds_case> {};

// For a refused text only the message is checked; the row's `want` is left unread.
TEST_P(SeedRange, ParsesOrRefuses) {
  const seeds_case& c = GetParam();
  auto got = parse_seed_range(c.text);
  // This must be an ASSERT: the lines below read the value or the error, and only one of them is
  // there.
  ASSERT_EQ(got.has_value(), c.ok);
  if (c.ok) {
    EXPECT_EQ(*got, c.want);
  } else {
    EXPECT_NE(got.error().message.find("--seeds"), std::string::npos) << got.error().message;
    EXPECT_EQ(got.error().message.find('\n'), std::string::npos);
  }
}

// Each row's name becomes part of a test name, so it must be unique and use only letters, digits
// and underscores. The rows full_u64 and overflow lie on either side of the largest 64-bit seed.
INSTANTIATE_TEST_SUITE_P(
    Table, SeedRange,
    ::testing::Values(
        seeds_case{"range", "1..3", true, {1, 3}}, seeds_case{"single", "7..7", true, {7, 7}},
        seeds_case{"full_u64", "0..18446744073709551615", true, {0, 18446744073709551615ull}},
        seeds_case{"reversed_is_empty", "3..1", false, {}},
        seeds_case{"overflow", "0..18446744073709551616", false, {}},
        seeds_case{"dash", "1-3", false, {}}, seeds_case{"no_last", "1..", false, {}},
        seeds_case{"no_first", "..3", false, {}}, seeds_case{"three_parts", "1..2..3", false, {}},
        seeds_case{"negative", "-1..3", false, {}}, seeds_case{"plus_sign", "+1..3", false, {}},
        seeds_case{"space", "1.. 3", false, {}}, seeds_case{"empty", "", false, {}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ParticlesList, SortsAndRefusesBadCounts) {
  auto got = parse_particles_list("5000,1000,20000");
  ASSERT_TRUE(got);
  EXPECT_EQ(*got, (std::vector<std::uint64_t>{1000, 5000, 20000}));

  for (const char* bad : {"", "1000,", ",1000", "1e3", "1000.0", "-5", "1000,1000", "12a"}) {
    auto refused = parse_particles_list(bad);
    ASSERT_FALSE(refused) << bad;
    // Searching backwards from position 0 can match only at the very start, so this tests for a
    // prefix.
    EXPECT_EQ(refused.error().message.rfind("--particles: ", 0), 0u) << refused.error().message;
  }
  // A count too small for a run is refused by the run's own rule, in its words.
  for (const char* small : {"0", "1000,1"}) {
    auto refused = parse_particles_list(small);
    ASSERT_FALSE(refused) << small;
    EXPECT_EQ(refused.error().message,
              dla::run::check_particles(small[0] == '0' ? 0 : 1).error().message);
  }
}

TEST(StickList, AcceptsTheHalfOpenUnitIntervalByValue) {
  auto got = parse_stick_list("1,0.05,5e-1");
  ASSERT_TRUE(got);
  // The given order is 1, 0.05, 0.5, so this also shows the sorting, and that the exponent form is
  // read.
  EXPECT_EQ(*got, (std::vector<double>{0.05, 0.5, 1.0}));

  for (const char* bad : {"-0.5", "nan", "inf", "", "0.5,", "0.5 ", "+0.5", "0x1p-1", ".5."}) {
    auto refused = parse_stick_list(bad);
    ASSERT_FALSE(refused) << bad;
    EXPECT_EQ(refused.error().message.rfind("--stick: ", 0), 0u) << refused.error().message;
  }
  // A number outside (0, 1] breaks the run's rule, checked on the single
  // precision value `dla grow --stick` would hold, and says so in its words.
  const struct {
    const char* text;
    float run_value;
  } outside[] = {{"0", 0.0f}, {"0.0", 0.0f}, {"0.5,1.0000001", 1.0000001f}, {"2", 2.0f}};
  // 1.0000001 is nearer to 1 + 2^-23, the next float above 1, than to 1, so it is still too large
  // in single precision; 1.00000001 would round to 1. Placed second in its text, it also shows
  // that items after the first are checked.
  for (const auto& c : outside) {
    auto refused = parse_stick_list(c.text);
    ASSERT_FALSE(refused) << c.text;
    EXPECT_EQ(refused.error().message, dla::run::check_stick(c.run_value).error().message);
  }
  // The same value twice in two spellings would plan the same run folder twice.
  auto repeated = parse_stick_list("0.5,0.1,0.50");
  ASSERT_FALSE(repeated);
  EXPECT_EQ(repeated.error().message, "--stick: 0.50 is given twice (as 0.5)");
  // Two values the run's float makes one would plan two points of
  // byte-identical runs.
  for (const char* text : {"0.5000000001,0.5", "0.5,0.5000000001", "0.1,0.49999999999,0.5"}) {
    auto same = parse_stick_list(text);
    ASSERT_FALSE(same) << text;
    EXPECT_NE(same.error().message.find(" are one value to a run, which holds it in single "
                                        "precision (0.5); give it once"),
              std::string::npos)
        << same.error().message;
  }
  // The larger value is typed first but named second, because the message follows the sorted
  // order.
  EXPECT_EQ(parse_stick_list("0.5000000001,0.5").error().message,
            "--stick: 0.5 and 0.5000000001 are one value to a run, which holds it in single "
            "precision (0.5); give it once");
  // Floats just above 0.5 are 2^-24 apart, about 0.00000006, so these two stay distinct and must
  // be accepted.
  EXPECT_TRUE(parse_stick_list(std::string("0.5,0.50000006").c_str()));  // the next float up
}

TEST(Space, ChecksDimensionReleaseAndSize) {
  auto space = parse_space(space::kind::cubic, "octant", "1..4", "1000", "0.1,1");
  ASSERT_TRUE(space);
  EXPECT_EQ(space->kind, space::kind::cubic);
  EXPECT_EQ(space->release, release_rule::octant);
  // One count, two probabilities and four seeds: 1 * 2 * 4 = 8.
  EXPECT_EQ(task_count(*space), 8u);

  EXPECT_EQ(parse_space(space::kind::square, "cube", "1..2", "10", "1").error().message,
            "--release: 'cube' is neither sphere nor octant");
  EXPECT_EQ(parse_space(space::kind::square, "octant", "1..2", "10", "1").error().message,
            "--release octant needs --dim 3: the square lattice releases on the whole circle");
  EXPECT_EQ(parse_space(space::kind::square, "sphere", "1..2", "10", "1", "jumps")->walk,
            walk_rule::jumps);
  EXPECT_EQ(parse_space(space::kind::square, "sphere", "1..2", "10", "1")->walk, walk_rule::steps);
  EXPECT_EQ(parse_space(space::kind::square, "sphere", "1..2", "10", "1", "hops").error().message,
            "--walk: 'hops' is neither steps nor jumps");
  // The first case of this test shows that cubic with octant is accepted, so the refusal comes
  // from the walk check.
  EXPECT_EQ(parse_space(space::kind::cubic, "octant", "1..2", "10", "1", "jumps").error().message,
            "--walk jumps needs --release sphere: its far return comes back all round");
  // 2 counts * 1 probability * 1000000 seeds = 2000000, twice the limit.
  auto huge = parse_space(space::kind::square, "sphere", "1..1000000", "10,20", "1");
  ASSERT_FALSE(huge);
  EXPECT_EQ(huge.error().message,
            "the sweep would hold 2000000 tasks; at most 1000000 are allowed");
  // A product beyond 64 bits must not wrap around to a small count.
  auto wraps = parse_space(space::kind::square, "sphere", "0..18446744073709551615", "10,20", "1");
  ASSERT_FALSE(wraps);
  EXPECT_NE(wraps.error().message.find("more than"), std::string::npos);
}

// Checks both directions: the text written for each value, and that reading it gives back exactly
// the same double. 1e-06 is written out in full while 1e-07 keeps its exponent, so the pair fixes
// where the form changes.
TEST(NumberText, ShortestRoundTripForms) {
  const std::pair<double, const char*> cases[] = {
      {0.5, "0.5"},
      {1.0, "1"},
      {0.1, "0.1"},
      {0.0001, "0.0001"},
      {1e-06, "0.000001"},
      {1e-07, "1e-07"},
      {1.7, "1.7"},
      {100000.0, "100000"},
      {1.0 / 3.0, "0.3333333333333333"},
      {2.5e16, "2.5e+16"},
      {1.2345678901234567e-6, "0.0000012345678901234567"}};
  for (const auto& [value, text] : cases) {
    EXPECT_EQ(render_double(value), text);
    EXPECT_EQ(parse_double(text), value) << text;
  }
  EXPECT_EQ(render_u64(18446744073709551615ull), "18446744073709551615");
}

}  // namespace
}  // namespace dla::sweep
