// Tests of RandomSource: known states and outputs of the seeding, the
// integer draws with their rejections, and the bit patterns of float draws.
#include "dla/random/random_source.hpp"

#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <cstdint>
#include <vector>

namespace dla::random {
namespace {

// One row of the seeding table. `first_outputs` may be empty, as for the largest seed, and then
// the row checks the state words alone.
struct SeedCase {
  std::uint64_t seed;
  std::uint64_t state[4];
  std::vector<std::uint64_t> first_outputs;
};

TEST(RandomSourceTest, SeedingGivesKnownStatesAndOutputs) {
  const std::vector<SeedCase> cases = {
      {0,
       {0x45CDB581F973F2ECULL, 0xAD6CAD067346F087ULL, 0x67E71733E3A3D0D0ULL, 0xFE7D8AD772EA9BF2ULL},
       {0x7283E4C96896188CULL, 0x706B7F2DE031BF37ULL, 0xFAD96EA1180D0E12ULL,
        0x76509766802E6373ULL}},
      {1,
       {0x4E10265D721DD8EAULL, 0x2E78CE42F83B9C89ULL, 0xC2D29799DA03D3BAULL, 0x1BFB6673AC560212ULL},
       {0xB69F604AF052DEB0ULL}},
      {18446744073709551615ULL,
       {0x102810D6E392472FULL, 0x435EF92C952D5435ULL, 0x37C5DD037B34E99AULL, 0x3E612043B0C77A63ULL},
       {}},
  };
  for (const SeedCase& c : cases) {
    SCOPED_TRACE(c.seed);
    RandomSource source = RandomSource::seeded(c.seed);
    // The state must be read before any output is drawn, because each `next64` changes all the
    // words that `state` returns.
    for (int k = 0; k < 4; ++k) EXPECT_EQ(source.state(k), c.state[k]) << "word " << k;
    for (std::uint64_t expected : c.first_outputs) EXPECT_EQ(source.next64(), expected);
  }
}

// Both values are upper halves of seed 0's first two outputs: 0x7283E4C96896188C gives 0x7283E4C9.
// The second call must move on to a new output, not hand out the lower half 0x6896188C.
TEST(RandomSourceTest, Next32IsTheUpperHalfOfOneOutput) {
  RandomSource source = RandomSource::seeded(0);
  EXPECT_EQ(source.next32(), 0x7283E4C9u);
  EXPECT_EQ(source.next32(), 0x706B7F2Du);
}

// Replays `reference` by `count` outputs and checks that `source` has consumed
// exactly as many.
void expect_consumed(const RandomSource& source, RandomSource& reference, int count) {
  // `reference` stays advanced after the call, so `count` is the consumption since the previous
  // call, not since seeding.
  for (int i = 0; i < count; ++i) reference.next64();
  // Equal state words stand for equal consumption. A failed ASSERT leaves this helper only; the
  // calling test goes on.
  for (int k = 0; k < 4; ++k) ASSERT_EQ(source.state(k), reference.state(k));
}

TEST(RandomSourceTest, UniformIntOverFourValuesWithItsRejections) {
  struct Draw {
    std::uint32_t value;
    int consumed;
  };
  // For a range of 4 the zone is (4 << 29) - 1 = 0x7FFFFFFF. The first upper half, 0x7283E4C9,
  // times 4 is 0x1CA0F9324; its low word 0xCA0F9324 exceeds the zone, so the attempt is rejected.
  // The first draw takes six rejections and then accepts. Odd counts such as 7 also show that
  // `uniform_int`, which computes attempts in pairs, does not consume the second of a pair when
  // the first is accepted.
  const std::vector<Draw> draws = {{2, 7}, {3, 3}, {0, 4}, {1, 4}, {3, 1}, {2, 2},
                                   {1, 2}, {3, 1}, {0, 4}, {3, 1}, {3, 2}, {0, 1}};
  RandomSource source = RandomSource::seeded(0);
  RandomSource reference = RandomSource::seeded(0);
  int total = 0;
  for (std::size_t i = 0; i < draws.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(source.uniform_int(0, 4), draws[i].value);
    expect_consumed(source, reference, draws[i].consumed);
    total += draws[i].consumed;
  }
  EXPECT_EQ(total, 32);
}

// Here the zone is (6 << 29) - 1 = 0xBFFFFFFF, so about a quarter of the attempts are rejected.
// The first upper half times 6 is 0x2AF175CB6: the low word 0xAF175CB6 is within the zone and the
// high word gives the value 2.
TEST(RandomSourceTest, UniformIntOverSixValues) {
  const std::vector<std::uint32_t> expected = {2, 2, 5, 5, 3, 2, 2, 1, 0, 5, 1, 1};
  RandomSource source = RandomSource::seeded(0);
  for (std::uint32_t value : expected) EXPECT_EQ(source.uniform_int(0, 6), value);
}

TEST(RandomSourceTest, UniformIntHonoursALowBound) {
  // The same outputs shifted by low: the range, not the bounds, decides.
  RandomSource shifted = RandomSource::seeded(0);
  RandomSource plain = RandomSource::seeded(0);
  // Both ranges are 4, so both sources reject the same attempts and stay in step; a different
  // consumption in one draw would misalign those after it.
  for (int i = 0; i < 100; ++i)
    EXPECT_EQ(shifted.uniform_int(10, 14), 10 + plain.uniform_int(0, 4));
}

TEST(RandomSourceTest, FloatDrawsFromSeedZeroHaveKnownBitPatterns) {
  struct Case {
    bool closed;
    std::vector<std::uint32_t> bits;
    std::vector<float> values;
  };
  // The closed draws lie two float steps above the half-open ones: at 0.447 the stretch adds 0.447
  // * 2^-23, about 1.8 steps of 2^-25, which rounds to 2.
  const std::vector<Case> cases = {
      {false, {0x3EE507C8u, 0x3EE0D6FCu, 0x3F7AD96Eu}, {0.44732499f, 0.43914020f, 0.97988021f}},
      {true, {0x3EE507CAu, 0x3EE0D6FEu, 0x3F7AD970u}, {0.44732505f, 0.43914026f, 0.97988033f}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.closed ? "uniform_unit_closed" : "uniform_float");
    RandomSource source = RandomSource::seeded(0);
    RandomSource reference = RandomSource::seeded(0);
    for (std::size_t i = 0; i < c.bits.size(); ++i) {
      const float r = c.closed ? source.uniform_unit_closed() : source.uniform_float(0.0f, 1.0f);
      EXPECT_EQ(std::bit_cast<std::uint32_t>(r), c.bits[i]) << "draw " << i;
      EXPECT_EQ(r, c.values[i]);
      expect_consumed(source, reference, 1);
    }
  }
}

TEST(RandomSourceTest, FirstUniformFloatIsItsFractionTimesTwoToMinus23) {
  RandomSource source = RandomSource::seeded(0);
  // 3752434 is 0x7283E4C9 >> 9, the top 23 bits of the first output. Exact equality holds because
  // subtracting 1 and dividing by 2^23 lose no bits.
  EXPECT_EQ(source.uniform_float(0.0f, 1.0f), 3752434.0f / 8388608.0f);
}

// A source whose next output is exactly `output`: with s0 = 0 the output is
// rotl(s3, 23).
RandomSource source_emitting(std::uint64_t output) {
  // s1 does not enter the first output; its 1 keeps the state from being all zero. Later outputs
  // are not controlled, so a source made here serves one draw.
  return RandomSource::from_state(0, 1, 0, std::rotr(output, 23));
}

TEST(RandomSourceTest, FloatDrawsAtTheEndsOfTheFraction) {
  struct Case {
    std::uint64_t fraction;  // the top 23 bits of the output
    std::uint32_t closed_bits;
    std::uint32_t half_open_bits;
  };
  const std::vector<Case> cases = {
      {0, 0x00000000u, 0x00000000u},               // 0.0 both
      {(1u << 23) - 1, 0x3F800000u, 0x3F7FFFFEu},  // 1.0 closed, 1 - 2^-23 half-open
      {1, 0x34000001u, 0x34000000u},               // 2^-23 + 2^-46 vs 2^-23
      {1u << 22, 0x3F000001u, 0x3F000000u},        // 0.50000006 vs 0.5
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fraction);
    // The low 41 bits of the output never matter.
    const std::uint64_t output = (c.fraction << 41) | 0x1FFFFFFFFFFULL;
    // Each draw needs its own source, since the first draw uses up the chosen output.
    RandomSource closed = source_emitting(output);
    RandomSource half_open = source_emitting(output);
    EXPECT_EQ(std::bit_cast<std::uint32_t>(closed.uniform_unit_closed()), c.closed_bits);
    EXPECT_EQ(std::bit_cast<std::uint32_t>(half_open.uniform_float(0.0f, 1.0f)), c.half_open_bits);
  }
}

TEST(RandomSourceTest, SeedWordsLayOutLittleEndianAndZeroFallsBackToSplitMix64) {
  struct Case {
    std::array<std::uint32_t, 8> words;
    std::uint64_t state[4];
  };
  // The first row's state is the one expected of `seeded(0)`, which passes its words through
  // `from_seed_words`. In the last row w7 is the upper half of s3, hence 2^32.
  const std::vector<Case> cases = {
      // Seed 0's PCG32 words: w0 is the low half of s0.
      {{0xF973F2ECu, 0x45CDB581u, 0x7346F087u, 0xAD6CAD06u, 0xE3A3D0D0u, 0x67E71733u, 0x72EA9BF2u,
        0xFE7D8AD7u},
       {0x45CDB581F973F2ECULL, 0xAD6CAD067346F087ULL, 0x67E71733E3A3D0D0ULL,
        0xFE7D8AD772EA9BF2ULL}},
      // All zero: the first four split_mix64 outputs from 0.
      {{},
       {0xE220A8397B1DCDAFULL, 0x6E789E6AA1B965F4ULL, 0x06C45D188009454FULL,
        0xF88BB8A8724C81ECULL}},
      // One non-zero byte is enough to keep the words.
      {{0, 0, 0, 0, 0, 0, 0, 1u}, {0, 0, 0, 0x0000000100000000ULL}},
  };
  for (const Case& c : cases) {
    const RandomSource source = RandomSource::from_seed_words(c.words);
    for (int k = 0; k < 4; ++k) EXPECT_EQ(source.state(k), c.state[k]) << "word " << k;
  }
}

TEST(RandomSourceTest, SameSeedSameStream) {
  RandomSource a = RandomSource::seeded(123456789);
  RandomSource b = RandomSource::seeded(123456789);
  // ASSERT stops at the first difference, after which the streams would disagree at nearly every
  // step.
  for (int i = 0; i < 1000; ++i) ASSERT_EQ(a.next64(), b.next64());
}

// The bounds check comes before any arithmetic: an empty range would make `uniform_int` shift by
// 32, which is undefined, and `uniform_float(1, 1)` would loop forever, as r = 1 is never below
// `high`. Each death test runs its statement in a child process, so the abort does not end the
// test program.
TEST(RandomSourceDeathTest, EmptyBoundsStopTheProgram) {
  RandomSource source = RandomSource::seeded(0);
  EXPECT_DEATH(source.uniform_int(4, 4), "");
  EXPECT_DEATH(source.uniform_float(1.0f, 1.0f), "");
}

}  // namespace
}  // namespace dla::random
