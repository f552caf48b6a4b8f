// The rules of a run's parameters, their messages, and their text forms.
#include "dla/run/parameters.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace dla::run {
namespace {

// Dereferences the lattice without a test, so dim must be 2 or 3. Seed and walk keep their
// defaults; a test that needs another walk sets it afterwards.
parameters with(int dim, std::uint64_t particles, float stick, release_rule release) {
  parameters p;
  p.kind = *space::lattice_of_dim(dim);
  p.particles = particles;
  p.stick = stick;
  p.release = release;
  return p;
}

// Guards the member initialisers: tightening a rule past one of them would make a run with no
// options refuse to start.
TEST(RunParameters, TheDefaultsAreARunTheRulesAccept) {
  EXPECT_TRUE(check(parameters{}));
}

// Compares whole messages, so a change to the wording, to the number format or to the order of the
// rules shows up here. The cases sit just outside each limit as well as far from it: 1 and 0
// particles, the float after 1, and one particle more than each lattice holds.
TEST(RunParameters, EachRuleRefusesInItsOwnMessage) {
  const float inf = std::numeric_limits<float>::infinity();
  const float nan = std::numeric_limits<float>::quiet_NaN();
  struct refusal {
    parameters p;
    std::string message;
  };
  const std::vector<refusal> cases = {
      {with(2, 10, 1, release_rule::octant),
       "--release octant needs --dim 3: the square lattice releases on the whole circle"},
      {with(3, 1, 1, release_rule::octant),
       "--particles 1: an aggregate needs at least 2 particles to be measured"},
      {with(2, 0, 1, release_rule::sphere),
       "--particles 0: an aggregate needs at least 2 particles to be measured"},
      {with(2, 10, 0, release_rule::sphere),
       "--stick 0.0: the sticking probability must be a number above 0, or no walker sticks"},
      {with(2, 10, -0.5f, release_rule::sphere),
       "--stick -0.5: the sticking probability must be a number above 0, or no walker sticks"},
      {with(2, 10, nan, release_rule::sphere),
       "--stick NaN: the sticking probability must be a number above 0, or no walker sticks"},
      {with(2, 10, inf, release_rule::sphere),
       "--stick inf: the sticking probability must be a number above 0, or no walker sticks"},
      {with(2, 10, 2, release_rule::sphere),
       "--stick 2.0: the sticking probability is at most 1 (every contact sticks)"},
      {with(3, 10, std::nextafter(1.0f, 2.0f), release_rule::sphere),
       "--stick 1.0000001: the sticking probability is at most 1 (every contact sticks)"},
      // Below the smallest contact draw above 0 every value sticks alike.
      {with(2, 10, std::numeric_limits<float>::denorm_min(), release_rule::sphere),
       "--stick 1e-45: the sticking probability must be above 1.192093e-7, the smallest contact "
       "draw above 0; below it a walker sticks only on a draw of exactly 0, once in 8.4 million "
       "contacts whatever the value"},
      {with(3, 10, kSmallestContactDraw, release_rule::sphere),
       "--stick 1.192093e-7: the sticking probability must be above 1.192093e-7, the smallest "
       "contact draw above 0; below it a walker sticks only on a draw of exactly 0, once in 8.4 "
       "million contacts whatever the value"},
      // More particles than the cells a run can reach.
      {with(2, UINT64_MAX, 1, release_rule::sphere),
       "--particles 18446744073709551615: the square lattice holds at most 6746518852 particles "
       "within a run's reach (squared distances below 2^31)"},
      {with(2, kMostParticlesSquare + 1, 1, release_rule::sphere),
       "--particles 6746518853: the square lattice holds at most 6746518852 particles within a "
       "run's reach (squared distances below 2^31)"},
      {with(3, kMostParticlesCubic + 1, 1, release_rule::sphere),
       "--particles 416853457182100: the cubic lattice holds at most 416853457182099 particles "
       "within a run's reach (squared distances below 2^31)"},
      // The first rule broken is the one reported.
      {with(2, 1, 2, release_rule::octant),
       "--release octant needs --dim 3: the square lattice releases on the whole circle"},
  };
  for (const refusal& c : cases) {
    // The result is kept so that its error can be read after the assertion; ASSERT stops the test
    // there, since a success holds no error to compare.
    const auto ok = check(c.p);
    ASSERT_FALSE(ok) << c.message;
    EXPECT_EQ(ok.error().message, c.message);
  }
}

// The accepting side of the limits tested above: 2 particles, the first float above the smallest
// contact draw, a stick of exactly 1, and each lattice's full count. Together the two tests catch
// a comparison that slips between `<` and `<=`.
TEST(RunParameters, TheBoundariesOfTheRulesAreRuns) {
  for (const parameters& p :
       {with(2, 2, 1, release_rule::sphere), with(3, 2, 1, release_rule::octant),
        with(3, 2, std::nextafter(kSmallestContactDraw, 1.0f), release_rule::sphere),
        with(2, kMostParticlesSquare, 0.25f, release_rule::sphere),
        with(3, kMostParticlesCubic, 0.25f, release_rule::octant)}) {
    EXPECT_TRUE(check(p)) << space::row(p.kind).name << " " << p.particles << " " << p.stick;
  }
  // The floor is the contact draw of the smallest fraction above 0, as the
  // random source computes it.
  EXPECT_EQ(kSmallestContactDraw, (std::nextafter(1.0f, 2.0f) - 1.0f) * 1.0000001192092896f);
  // Shows that the floor is a real positive float, not a product rounded down to 0, which would
  // leave check_stick's second rule with nothing to refuse.
  EXPECT_GT(kSmallestContactDraw, 0.0f);
}

// Covers both directions: 2 and 3 map to their lattices, while neighbours on either side, zero and
// a negative number are refused with the number repeated in the message.
TEST(RunParameters, DimensionsNameTheLattices) {
  EXPECT_EQ(kind_of_dim(2).value(), space::kind::square);
  EXPECT_EQ(kind_of_dim(3).value(), space::kind::cubic);
  for (int dim : {0, 1, 4, -2}) {
    const auto refused = kind_of_dim(dim);
    ASSERT_FALSE(refused) << dim;
    EXPECT_EQ(refused.error().message,
              "--dim " + std::to_string(dim) + ": the lattices are 2 (square) and 3 (cubic)");
  }
  // --dim offers exactly the table's lattices.
  for (std::string_view choice : dim_option.choices) {
    // The choices are text, so each goes through stoi first, as a typed number would have to be
    // converted before kind_of_dim can take it.
    EXPECT_TRUE(kind_of_dim(std::stoi(std::string(choice)))) << choice;
  }
}

// The help screens show these texts as the defaults: they must be the
// defaults a run starts from, and each closed set must hold its default.
TEST(RunParameters, TheDefaultTextsAreTheDefaults) {
  // Every expected value is taken from this default-constructed object rather than written out, so
  // changing an initialiser without its help text fails the test.
  const parameters d;
  EXPECT_EQ(dim_option.default_text, std::to_string(space::row(d.kind).dim));
  EXPECT_EQ(seed_option.default_text, std::to_string(d.seed));
  EXPECT_EQ(particles_option.default_text, std::to_string(d.particles));
  // Compared as numbers because the texts differ: the help shows "1", while debug_float writes the
  // same value as "1.0".
  EXPECT_EQ(std::stof(std::string(stick_option.default_text)), d.stick);
  EXPECT_EQ(release_option.default_text, release_name(d.release));
  // Pins the default to the first place in the list as well as to membership of the set.
  EXPECT_EQ(dim_option.choices[0], dim_option.default_text);
  EXPECT_EQ(release_option.choices[0], release_option.default_text);
  EXPECT_EQ(release_option.choices[1], release_name(release_rule::octant));
}

// Compares the exact bytes, including key order and spacing, so reordering the appends in
// render_json fails even though the JSON would mean the same.
TEST(RunParameters, RunJsonHoldsEveryParameterOnOneLine) {
  EXPECT_EQ(render_json(parameters{}),
            R"({"dim": 2, "seed": 1, "particles": 5000, "stick": 1.0, "release": "sphere"})");
  // The largest 64-bit count must come out in full and unsigned, and 0.1f as 0.1 rather than the
  // longer digits of its exact binary value. That count is far beyond what check accepts, which
  // does not matter here because render_json applies no rules.
  EXPECT_EQ(render_json(with(3, 18446744073709551615u, 0.1f, release_rule::octant)),
            R"({"dim": 3, "seed": 1, "particles": 18446744073709551615, "stick": 0.1, )"
            R"("release": "octant"})");
  parameters jumps;
  jumps.walk = walk_rule::jumps;
  // The walk key appears only in this case; the two objects above, both of unit steps, end at the
  // release.
  EXPECT_EQ(render_json(jumps), R"({"dim": 2, "seed": 1, "particles": 5000, "stick": 1.0, )"
                                R"("release": "sphere", "walk": "jumps"})");
}

// Asks check_walk directly, without the other rules of check. Jumps and octant each pass when
// paired with the other's default, which shows that only the combination is refused.
TEST(RunParameters, TheJumpWalkNeedsTheAllRoundRelease) {
  EXPECT_TRUE(check_walk(space::kind::cubic, release_rule::sphere, walk_rule::jumps));
  EXPECT_TRUE(check_walk(space::kind::cubic, release_rule::octant, walk_rule::steps));
  EXPECT_EQ(check_walk(space::kind::cubic, release_rule::octant, walk_rule::jumps).error().message,
            "--walk jumps needs --release sphere: its far return comes back all round");
  EXPECT_EQ(walk_from_name("jumps"), walk_rule::jumps);
  EXPECT_EQ(walk_from_name("steps"), walk_rule::steps);
  // An unknown name gives an empty optional rather than falling back to the default walk, so a
  // caller can tell a misspelt walk from a chosen one.
  EXPECT_EQ(walk_from_name("hops"), std::nullopt);
  EXPECT_EQ(walk_name(walk_rule::jumps), "jumps");
}

}  // namespace
}  // namespace dla::run
