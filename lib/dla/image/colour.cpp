// The viridis table in bytes, built once from Boost.Math's floating-point table.
#include "dla/image/colour.hpp"

#include <boost/math/tools/color_maps.hpp>
#include <cmath>

namespace dla::image {
namespace {

std::uint8_t to_byte(double channel) {
  return static_cast<std::uint8_t>(std::lround(channel * 255));
}

std::array<rgb, 256> make_viridis() {
  std::array<rgb, 256> table{};
  for (std::size_t i = 0; i < table.size(); ++i) {
    // Boost interpolates between its 256 samples; at i / 255 it lands on
    // sample i (to within a rounding that no byte can see).
    auto c = boost::math::tools::viridis<double>(static_cast<double>(i) / 255.0);
    table[i] = {to_byte(c[0]), to_byte(c[1]), to_byte(c[2])};
  }
  return table;
}

}  // namespace

std::span<const rgb, 256> viridis() {
  static const std::array<rgb, 256> table = make_viridis();
  return table;
}

rgb order_colour(std::uint64_t order, std::uint64_t count) {
  if (count <= 1) return viridis()[0];
  return viridis()[order * 255 / (count - 1)];
}

}  // namespace dla::image
