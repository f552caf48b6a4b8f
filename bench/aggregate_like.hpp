// A synthetic stand-in for a grown aggregate, for benchmarks of box counting:
// distinct lattice points around the origin whose number within radius r grows
// like r^1.71, the mass-radius relation of two-dimensional DLA clusters. Growing
// a real cluster of a million particles takes far longer than counting its
// boxes; for box counting only the points' spread over the lattice matters.
#pragma once

#include <cmath>
#include <cstdint>
#include <unordered_set>
#include <vector>

#include "dla/lattice/square_point.hpp"

namespace bench {

// Deterministic on every platform: splitmix64 and a 53-bit mantissa.
struct split_mix64 {
  std::uint64_t state;
  std::uint64_t next() {
    std::uint64_t z = (state += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }
  double unit() { return static_cast<double>(next() >> 11) * 0x1.0p-53; }
};

// `count` distinct points; the radius of the cloud is chosen so that the
// density near the centre stays below one point per cell (about 3000 for a
// million points, as for DLA clusters of that mass).
inline std::vector<dla::lattice::square_point> aggregate_like(std::size_t count,
                                                              std::uint64_t seed) {
  constexpr double kDimension = 1.71;
  constexpr double kPi = 3.14159265358979323846;
  const double radius =
      std::pow(static_cast<double>(count) * kDimension / (2.0 * kPi * 0.3), 1.0 / kDimension);
  split_mix64 rng{seed};
  std::unordered_set<std::uint64_t> seen;
  seen.reserve(count);
  std::vector<dla::lattice::square_point> points;
  points.reserve(count);
  points.push_back(dla::lattice::square_point{0, 0});
  seen.insert(0);
  while (points.size() < count) {
    const double r = radius * std::pow(rng.unit(), 1.0 / kDimension);
    const double angle = 2.0 * kPi * rng.unit();
    const auto x = static_cast<std::int32_t>(std::lround(r * std::cos(angle)));
    const auto y = static_cast<std::int32_t>(std::lround(r * std::sin(angle)));
    const std::uint64_t key =
        (std::uint64_t{static_cast<std::uint32_t>(x)} << 32) | static_cast<std::uint32_t>(y);
    if (seen.insert(key).second) points.push_back(dla::lattice::square_point{x, y});
  }
  return points;
}

}  // namespace bench
