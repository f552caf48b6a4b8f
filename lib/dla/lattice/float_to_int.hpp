// Single-precision helpers shared by the release points of both lattices.
#pragma once

#include <cstdint>
#include <limits>

namespace dla::lattice {

// π rounded to single precision. Release angles are computed in float, so the
// constant must be the float value, not a double narrowed later.
inline constexpr float kPi = 3.1415927f;

// Float to signed 32-bit by truncation toward zero, saturating at the 32-bit
// limits, with not-a-number giving 0. A plain cast is undefined outside the
// range, and a release point can reach that range with an unguarded radius.
constexpr std::int32_t saturating_to_i32(float value) {
  if (value != value) return 0;
  if (value >= 2147483648.0f) return std::numeric_limits<std::int32_t>::max();
  if (value <= -2147483648.0f) return std::numeric_limits<std::int32_t>::min();
  return static_cast<std::int32_t>(value);
}

}  // namespace dla::lattice
