// The radii of an aggregate and the rule that grows them as particles join,
// together with the integer form of the kill test that the step loop uses.
#pragma once

#include <cmath>
#include <cstdint>

namespace dla::engine {

// All values single precision: the radii grow by float products, and the
// rounding of those products decides which walkers are discarded.
struct Radii {
  float add_ratio = 1.2f;
  float add_radius = 10.0f;
  float kill_ratio = 1.7f;
  // Its own starting value, not add_ratio's product (1.7 × 10 would be 17).
  float kill_radius = 20.0f;
  float cluster_radius = 0.0f;

  // A particle joined at distance d. Returns whether the radii changed.
  bool grow(float d) {
    if (!(d > cluster_radius)) return false;
    cluster_radius = d;
    const float scaled = d * add_ratio;
    const float shifted = d + 5.0f;
    const float candidate = scaled > shifted ? scaled : shifted;
    if (!(candidate > add_radius)) return false;
    add_radius = candidate;
    kill_radius = candidate * kill_ratio;
    return true;
  }
};

// The kill test `distance > kill_radius` as a comparison of the integer sum of
// squares: the smallest sum s >= 0 whose single-precision square root exceeds
// kill_radius, or 2^31 when no 32-bit sum does. The square root of a converted
// sum never decreases as the sum grows, so `s >= threshold` gives the same
// answer as the float test for every s >= 0, and a negative (wrapped) sum,
// whose square root is not a number, is never beyond the radius in either form.
inline std::int64_t kill_threshold(float kill_radius) {
  const auto beyond = [kill_radius](std::int64_t s) {
    return std::sqrt(static_cast<float>(static_cast<std::int32_t>(s))) > kill_radius;
  };
  std::int64_t low = 0;                       // candidates are in [low, high]
  std::int64_t high = std::int64_t{1} << 31;  // 2^31 stands for "never"
  while (low < high) {
    const std::int64_t mid = low + (high - low) / 2;
    if (beyond(mid)) {
      high = mid;
    } else {
      low = mid + 1;
    }
  }
  return low;
}

}  // namespace dla::engine
