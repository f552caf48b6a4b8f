// RandomSource: the one seeded generator of a `model` run (xoshiro256++ with
// PCG32 seeding) and the three sampling operations the engine draws from.
//
// Every run must be reproducible from its seed to the last bit, and the file it
// writes depends on how many 64-bit outputs each draw consumes. So the
// generator and its sampling are written out here instead of taken from
// <random>, whose distributions are not pinned down across libraries.
#pragma once

#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdlib>

namespace dla::random {

class RandomSource {
 public:
  // Fills the state from eight PCG32 (XSH RR) outputs of `seed`; every seed is
  // accepted, 0 included.
  static constexpr RandomSource seeded(std::uint64_t seed) {
    std::array<std::uint32_t, 8> words{};
    std::uint64_t t = seed;
    for (std::uint32_t& word : words) {
      // Advance before the first output, so the seed itself is never output.
      t = t * 0x5851F42D4C957F2DULL + 0xA17654E46FBE17F3ULL;
      const auto xorshifted = static_cast<std::uint32_t>(((t >> 18) ^ t) >> 27);
      const auto rotation = static_cast<int>(t >> 59);
      word = std::rotr(xorshifted, rotation);
    }
    return from_seed_words(words);
  }

  // The state from a 32-byte seed given as eight 32-bit words, w0 first, each
  // little-endian: s0 = w0 + 2^32 w1, and so on.
  static constexpr RandomSource from_seed_words(const std::array<std::uint32_t, 8>& words) {
    RandomSource source;
    bool all_zero = true;
    for (int k = 0; k < 4; ++k) {
      source.s_[k] = words[2 * k] | (std::uint64_t{words[2 * k + 1]} << 32);
      all_zero = all_zero && source.s_[k] == 0;
    }
    if (all_zero) {
      // An all-zero state would output zeros forever: take the split_mix64
      // expansion of 0 instead.
      for (std::uint64_t k = 1; k <= 4; ++k) {
        std::uint64_t z = k * 0x9E3779B97F4A7C15ULL;
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
        source.s_[k - 1] = z ^ (z >> 31);
      }
    }
    return source;
  }

  // A source with the given state words. `seeded` is the way runs make one;
  // this one exists for replaying a known state.
  static constexpr RandomSource from_state(std::uint64_t s0, std::uint64_t s1, std::uint64_t s2,
                                           std::uint64_t s3) {
    RandomSource source;
    source.s_[0] = s0;
    source.s_[1] = s1;
    source.s_[2] = s2;
    source.s_[3] = s3;
    return source;
  }

  // The engine owns the run's only source; a copy would fork the stream.
  RandomSource(const RandomSource&) = delete;
  RandomSource& operator=(const RandomSource&) = delete;
  constexpr RandomSource(RandomSource&&) noexcept = default;
  constexpr RandomSource& operator=(RandomSource&&) noexcept = default;

  constexpr std::uint64_t state(int k) const { return s_[k]; }

  // One xoshiro256++ step of the state words s0 ... s3, returning its output:
  // the generator's only definition, also for code that keeps the state in
  // its own locals while it draws (the engine's fast path).
  static constexpr std::uint64_t step(std::uint64_t& s0, std::uint64_t& s1, std::uint64_t& s2,
                                      std::uint64_t& s3) {
    const std::uint64_t result = std::rotl(s0 + s3, 23) + s0;
    const std::uint64_t t = s1 << 17;
    s2 ^= s0;
    s3 ^= s1;
    s1 ^= s2;
    s0 ^= s3;
    s2 ^= t;
    s3 = std::rotl(s3, 45);
    return result;
  }

  // One xoshiro256++ output.
  constexpr std::uint64_t next64() { return advance(s_); }

  // The upper half of one output; the lower half is discarded.
  constexpr std::uint32_t next32() { return static_cast<std::uint32_t>(next64() >> 32); }

  // Uniform in [low, high). The rejection zone is deliberately not the exact
  // bound: it is the range shifted up to the top bit, minus one, so a power of
  // two range rejects half of all attempts. Runs are defined by this stream,
  // rejected attempts included, so the zone must stay as it is.
  constexpr std::uint32_t uniform_int(std::uint32_t low, std::uint32_t high) {
    if (!(low < high)) std::abort();
    const std::uint32_t range = high - low;
    const std::uint32_t zone = (range << std::countl_zero(range)) - 1;
    // Two attempts at a time, the first accepted one picked without a branch:
    // for a range of 4 an attempt is a coin toss, and a branch on each one
    // would be mispredicted half of the time. The outputs consumed are the
    // same as one attempt after the other.
    for (;;) {
      std::uint64_t first[4] = {s_[0], s_[1], s_[2], s_[3]};
      const std::uint64_t product1 =
          std::uint64_t{static_cast<std::uint32_t>(advance(first) >> 32)} * range;
      std::uint64_t second[4] = {first[0], first[1], first[2], first[3]};
      const std::uint64_t product2 =
          std::uint64_t{static_cast<std::uint32_t>(advance(second) >> 32)} * range;
      const bool accept1 = static_cast<std::uint32_t>(product1) <= zone;
      const bool accept2 = static_cast<std::uint32_t>(product2) <= zone;
      // All ones when the first attempt is taken.
      const std::uint64_t take1 = 0 - static_cast<std::uint64_t>(accept1);
      for (int k = 0; k < 4; ++k) s_[k] = (first[k] & take1) | (second[k] & ~take1);
      if (accept1 | accept2) {
        const std::uint64_t product = (product1 & take1) | (product2 & ~take1);
        return low + static_cast<std::uint32_t>(product >> 32);
      }
    }
  }

  // Uniform in [low, high), single precision: the top 23 bits of one output
  // become the fraction of a float in [1, 2). Each operation is rounded to
  // single precision on its own (the build keeps fused multiply-adds out).
  float uniform_float(float low, float high) {
    if (!(low < high) || !std::isfinite(high - low)) std::abort();
    const float scale = high - low;
    for (;;) {
      const float r = (unit_fraction() - 1.0f) * scale + low;
      if (r < high) return r;
    }
  }

  // Uniform in [0, 1] with both ends possible: the [0, 1) value stretched by
  // the float just above 1, so the largest fraction rounds to exactly 1.0.
  // Never retried: one output per draw.
  float uniform_unit_closed() {
    constexpr float kStretch = 1.0000001192092896f;  // 1 + 2^-23
    return (unit_fraction() - 1.0f) * kStretch;
  }

 private:
  constexpr RandomSource() = default;

  // One xoshiro256++ step of the state words `s`, returning its output.
  static constexpr std::uint64_t advance(std::uint64_t (&s)[4]) {
    return step(s[0], s[1], s[2], s[3]);
  }

  // A float in [1, 2) whose fraction is the top 23 bits of one output.
  float unit_fraction() {
    const auto m = static_cast<std::uint32_t>(next64() >> 41);
    return std::bit_cast<float>(0x3F800000u | m);
  }

  std::uint64_t s_[4] = {};
};

}  // namespace dla::random
