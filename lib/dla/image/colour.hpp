// The colours particles get from their join order, shared by the raster and
// the point cloud so both show the same colour for the same particle.
#pragma once

#include <array>
#include <cstdint>
#include <span>

namespace dla::image {

struct rgb {
  std::uint8_t r = 0, g = 0, b = 0;
  friend bool operator==(const rgb&, const rgb&) = default;
};

// The 256 entries of the viridis colour map (Boost.Math's table of
// matplotlib's map), each channel rounded to the nearest of 0..255.
std::span<const rgb, 256> viridis();

// The colour of the particle that joined `order`-th (0 = seed) of `count`:
// viridis entry floor(order * 255 / (count - 1)), so the seed gets entry 0
// and the last particle entry 255; a lone seed gets entry 0.
rgb order_colour(std::uint64_t order, std::uint64_t count);

// The seed marker's colour: pure red, which viridis never reaches and which
// stands out on both backgrounds.
inline constexpr rgb seed_marker{255, 0, 0};

}  // namespace dla::image
