// The join-order colours are viridis as published, from its first entry at the
// seed to its last at the newest particle.
#include "dla/image/colour.hpp"

#include <gtest/gtest.h>

namespace {

using dla::image::rgb;

// matplotlib's viridis at 0, 0.5 and 1, as the hex codes the map is known by:
// #440154, #21918c, #fde725.
TEST(Colour, ViridisMatchesThePublishedMap) {
  auto v = dla::image::viridis();
  EXPECT_EQ(v[0], (rgb{0x44, 0x01, 0x54}));
  EXPECT_EQ(v[128], (rgb{0x21, 0x91, 0x8c}));
  EXPECT_EQ(v[255], (rgb{0xfd, 0xe7, 0x25}));
  // Perceptually uniform and rising in lightness: green never falls.
  for (int i = 1; i < 256; ++i) EXPECT_GE(v[i].g, v[i - 1].g) << i;
}

TEST(Colour, OrderSpansTheWholeMap) {
  auto v = dla::image::viridis();
  struct Case {
    std::uint64_t order, count;
    int entry;
  };
  const Case cases[] = {
      {0, 1, 0},         // a lone seed
      {0, 1000, 0},      // the seed
      {999, 1000, 255},  // the newest particle
      {1, 2, 255},
      {500, 1001, 127},  // 500 * 255 / 1000 = 127.5, rounded down
      {999999, 1000000, 255},
      {3999999998, 4000000000, 254},  // no overflow at four billion
  };
  for (const Case& c : cases) {
    EXPECT_EQ(dla::image::order_colour(c.order, c.count), v[c.entry])
        << c.order << " of " << c.count;
  }
}

}  // namespace
