// The random source of clustra: the minimal-standard Lehmer generator
// (multiplier 48271, modulus 2^31 - 1) and the two draws the engine takes from
// it. A run is reproducible from its seed only if every draw consumes the
// generator's outputs exactly as written here, so both derivations are spelled
// out by hand instead of borrowed from a library distribution.
#pragma once

#include <cstdint>

namespace clustra {

// x -> 48271 x mod (2^31 - 1); the new state is the output, in [1, 2^31 - 2].
struct MinimalStandardGenerator {
  static constexpr std::uint32_t multiplier = 48271;
  static constexpr std::uint32_t modulus = 2147483647;

  std::uint32_t state = 1;

  // A zero residue would fix the generator at 0 forever, so it becomes 1.
  void seed(std::uint32_t value) {
    state = value % modulus;
    if (state == 0) state = 1;
  }

  std::uint32_t operator()() {
    state = static_cast<std::uint32_t>(std::uint64_t{state} * multiplier % modulus);
    return state;
  }
};

// Uniform integers over [lo, hi] for the one range clustra uses, [0, 2^31 - 1].
// The generator yields 2^31 - 2 values, fewer than the range holds, so the
// value is assembled from 15 low bits of one output and 16 low bits of the
// next, each output taken from the largest multiple of its bit count's span
// below the generator's range (others are rejected and drawn again).
struct FullRangeIntDraw {
  std::int32_t lo = 0;
  std::int32_t hi = 2147483647;

  std::int32_t operator()(MinimalStandardGenerator& g) const {
    std::uint32_t u;
    do {
      u = g() - 1;
    } while (u >= 2147450880u);  // 2147483646 rounded down to a multiple of 2^15
    std::uint32_t s = u & 0x7FFFu;
    do {
      u = g() - 1;
    } while (u >= 2147418112u);  // 2147483646 rounded down to a multiple of 2^16
    s = (s << 16) + (u & 0xFFFFu);
    // s is below 2^31: always inside [0, 2^31 - 1].
    return lo + static_cast<std::int32_t>(s);
  }
};

// Uniform reals over [lo, hi): two outputs make one value in [0, 1), the first
// as the low digit and the second as the high digit in base 2147483646.
struct UnitRealDraw {
  double lo = 0.0;
  double hi = 1.0;

  double operator()(MinimalStandardGenerator& g) const {
    const std::uint32_t g1 = g();
    const std::uint32_t g2 = g();
    return (hi - lo) * canonical(g1, g2) + lo;
  }

  // The value in [0, 1) of two consecutive outputs g1, g2.
  static constexpr double canonical(std::uint32_t g1, std::uint32_t g2) {
    constexpr double range = 2147483646.0;
    double sum = static_cast<double>(g1 - 1);
    sum = sum + static_cast<double>(g2 - 1) * range;
    const double base = range * range;  // 4611686009837453312, exact
    return sum / base;
  }
};

namespace detail {
// x^-1 mod (2^31 - 1), as x^(m - 2): the modulus is prime.
constexpr std::uint32_t inverseModulo(std::uint32_t x) {
  constexpr std::uint64_t m = MinimalStandardGenerator::modulus;
  std::uint64_t result = 1, power = x % m;
  for (std::uint64_t e = m - 2; e != 0; e >>= 1) {
    if (e & 1) result = result * power % m;
    power = power * power % m;
  }
  return static_cast<std::uint32_t>(result);
}
}  // namespace detail

// The output that the generator turns into 1: the multiplier's inverse.
inline constexpr std::uint32_t outputBeforeOne =
    detail::inverseModulo(MinimalStandardGenerator::multiplier);

// The smallest value random01() can return, 4.1195748234970629e-10. A draw is
// (g1 - 1 + (g2 - 1) R) / R^2 with R = 2^31 - 2: any g2 above 1 makes the
// numerator at least R, more than any g1 - 1, so the least draw has g2 = 1 and
// therefore g1 = the output before 1. The multiplier is a primitive root, so
// the generator passes through every nonzero state and that pair does occur.
inline constexpr double smallestRandom01 = UnitRealDraw::canonical(outputBeforeOne, 1);

// Whether some unit draw falls below p, so that a contact draw compared with
// p can ever succeed.
constexpr bool someDrawIsBelow(double p) {
  return p > smallestRandom01;
}

class rnd {
 public:
  MinimalStandardGenerator generator;
  std::int32_t intMax = 2147483647;
  FullRangeIntDraw intDist{0, 2147483647};
  UnitRealDraw unitDist{0.0, 1.0};

  // A negative seed is taken as its unsigned 32-bit pattern (s + 2^32), so -1
  // and -2147483648 reduce to the same state as 1.
  void setSeed(std::int32_t seed) { generator.seed(static_cast<std::uint32_t>(seed)); }

  // One unit draw in [0, 1): two generator outputs.
  double random01() { return unitDist(generator); }

  // One draw in [0, n - 1] for n > 0: two outputs (rarely more), reduced mod n
  // without rejection.
  int randomInt(int n) { return intDist(generator) % n; }
};

}  // namespace clustra
