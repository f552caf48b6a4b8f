// Pictures decoded from the PNG files written: their size, the seed's marker,
// each particle's colour by its join order, the nearest particle and its depth
// shade on the cubic lattice, and background everywhere else.
#include "dla/image/render.hpp"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "dla/image/colour.hpp"
#include "dla/image/png.hpp"
#include "dla/image/png_read.hpp"

namespace {

namespace fs = std::filesystem;
using dla::image::axis;
using dla::image::background;
using dla::image::point;
using dla::image::render_options;
using dla::image::rgb;

struct RenderTest : ::testing::Test {
  fs::path dir;
  void SetUp() override {
    std::string tmpl = (fs::temp_directory_path() / "dla-image-XXXXXX").string();
    ASSERT_NE(::mkdtemp(tmpl.data()), nullptr);
    dir = tmpl;
  }
  void TearDown() override { fs::remove_all(dir); }

  // Renders, writes the PNG file and decodes it again.
  dla::image::testing::decoded_png draw(const std::vector<point>& particles, int dimension,
                                        const render_options& options) {
    auto image = dla::image::render(particles, dimension, options);
    EXPECT_TRUE(image) << image.error().message;
    if (!image) return {};
    fs::path out = dir / "picture.png";
    auto written = dla::image::write_png(out, *image);
    EXPECT_TRUE(written) << written.error().message;
    auto decoded = dla::image::testing::read_png(out.string());
    EXPECT_TRUE(decoded.ok) << decoded.message;
    return decoded;
  }
};

rgb pixel(const dla::image::testing::decoded_png& png, std::uint32_t x, std::uint32_t y) {
  const std::uint8_t* p = png.at(x, y);
  return {p[0], p[1], p[2]};
}

rgb shade(rgb c, int f) {
  return {std::uint8_t(c.r * f / 256), std::uint8_t(c.g * f / 256), std::uint8_t(c.b * f / 256)};
}

// The picture as the layout rules describe it, pixel by pixel: which particles
// land on a pixel, which of them shows, whether the seed's plus covers it.
// Slow and plain, for fixtures of a few dozen particles at scale >= 1.
std::vector<rgb> expected_picture(const std::vector<point>& ps, int dimension, axis view,
                                  std::int64_t scale, std::uint32_t w, std::uint32_t h, rgb back) {
  auto uvw = [&](const point& p) -> std::array<std::int64_t, 3> {
    if (dimension == 2) return {p.x, p.y, 0};
    if (view == axis::x) return {p.y, p.z, p.x};
    if (view == axis::y) return {p.z, p.x, p.y};
    return {p.x, p.y, p.z};
  };
  std::int64_t u0 = INT64_MAX, v1 = INT64_MIN, w0 = INT64_MAX, w1 = INT64_MIN;
  for (const point& p : ps) {
    auto c = uvw(p);
    u0 = std::min(u0, c[0]), v1 = std::max(v1, c[1]);
    w0 = std::min(w0, c[2]), w1 = std::max(w1, c[2]);
  }
  std::vector<rgb> out(std::size_t{w} * h, back);
  auto seed = uvw(ps[0]);
  const std::int64_t sx = (seed[0] - u0) * scale, sy = (v1 - seed[1]) * scale;
  const std::int64_t arm = std::max<std::int64_t>(2 * scale, 4);
  for (std::int64_t y = 0; y < h; ++y) {
    for (std::int64_t x = 0; x < w; ++x) {
      rgb& o = out[y * w + x];
      int best = -1;
      for (int i = 0; i < int(ps.size()); ++i) {
        auto c = uvw(ps[i]);
        if ((c[0] - u0) != x / scale || (v1 - c[1]) != y / scale) continue;
        if (best < 0 || (dimension == 3 && c[2] > uvw(ps[best])[2])) best = i;
      }
      if (best >= 0) {
        o = dla::image::order_colour(best, ps.size());
        if (dimension == 3 && w1 > w0) o = shade(o, 77 + 179 * (uvw(ps[best])[2] - w0) / (w1 - w0));
      }
      const bool in_row = y >= sy && y < sy + scale && x >= sx - arm && x < sx + scale + arm;
      const bool in_col = x >= sx && x < sx + scale && y >= sy - arm && y < sy + scale + arm;
      if (in_row || in_col) o = dla::image::seed_marker;
    }
  }
  return out;
}

void expect_picture(const dla::image::testing::decoded_png& png, const std::vector<rgb>& want) {
  ASSERT_EQ(png.rgb.size(), want.size() * 3);
  int wrong = 0;
  for (std::uint32_t y = 0; y < png.height; ++y) {
    for (std::uint32_t x = 0; x < png.width; ++x) {
      if (pixel(png, x, y) == want[y * png.width + x]) continue;
      if (++wrong <= 5) ADD_FAILURE() << "pixel (" << x << ", " << y << ") differs";
    }
  }
  EXPECT_EQ(wrong, 0);
}

// Seed at the origin; an arm to the right, a branch up from its middle and one
// particle down-left: 24 x 11 cells.
std::vector<point> square_fixture() {
  std::vector<point> ps{{0, 0, 0}};
  for (int x = 1; x <= 20; ++x) ps.push_back({x, 0, 0});
  for (int y = 1; y <= 8; ++y) ps.push_back({10, y, 0});
  ps.push_back({-3, -2, 0});
  return ps;
}

TEST_F(RenderTest, SquareLatticeCellsAreSquaresColouredByOrder) {
  const auto ps = square_fixture();
  struct Case {
    const char* name;
    std::int32_t size;
    background back;
    std::int64_t scale;
    std::uint32_t width, height;
  };
  const Case cases[] = {
      {"scale 4 on black", 96, background::black, 4, 96, 44},
      {"scale 4 on white, size not a multiple", 99, background::white, 4, 96, 44},
      {"scale 1: one pixel per cell", 24, background::black, 1, 24, 11},
      {"scale 1 below twice the extent", 47, background::white, 1, 24, 11},
      {"default size 1024: scale 42", 1024, background::black, 42, 1008, 462},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    render_options o;
    o.size = c.size;
    o.back = c.back;
    auto png = draw(ps, 2, o);
    ASSERT_EQ(png.width, c.width);
    ASSERT_EQ(png.height, c.height);
    const rgb back = c.back == background::white ? rgb{255, 255, 255} : rgb{0, 0, 0};
    // Hard facts first: the seed's pixel, the rightmost particle (the map's
    // middle: order 20 of 30) at the right edge, the top of the branch (order
    // 28), and the last particle (the map's end) at the bottom left.
    const std::uint32_t s = c.scale;
    EXPECT_EQ(pixel(png, 3 * s, 8 * s), dla::image::seed_marker);
    EXPECT_EQ(pixel(png, c.width - 1, 8 * s), dla::image::viridis()[20 * 255 / 29]);
    EXPECT_EQ(pixel(png, 13 * s, 0), dla::image::viridis()[28 * 255 / 29]);
    EXPECT_EQ(pixel(png, 0, c.height - 1), (rgb{0xfd, 0xe7, 0x25}));
    EXPECT_EQ(pixel(png, c.width - 1, 0), back);
    expect_picture(png, expected_picture(ps, 2, axis::z, c.scale, c.width, c.height, back));
  }
}

// 100 cells in a row drawn 10 pixels wide: pixel k holds cells 10k .. 10k+9
// and shows the earliest of them, order 10k; the seed's plus covers pixels 0-4.
TEST_F(RenderTest, WideAggregatesShareOnePixelAmongSeveralCells) {
  std::vector<point> ps;
  for (int x = 0; x < 100; ++x) ps.push_back({x, 0, 0});
  render_options o;
  o.size = 10;
  auto png = draw(ps, 2, o);
  ASSERT_EQ(png.width, 10u);
  ASSERT_EQ(png.height, 1u);
  for (std::uint32_t k = 0; k < 10; ++k) {
    const rgb want = k < 5 ? dla::image::seed_marker : dla::image::order_colour(10 * k, 100);
    EXPECT_EQ(pixel(png, k, 0), want) << k;
  }

  // The long side is exactly `size` when cells must share pixels.
  std::vector<point> square{{0, 0, 0}, {2999, 1499, 0}};
  o.size = 1024;
  auto big = draw(square, 2, o);
  EXPECT_EQ(big.width, 1024u);
  EXPECT_EQ(big.height, 1499u * 1024 / 3000 + 1);
  EXPECT_EQ(pixel(big, 1023, 0), (rgb{0xfd, 0xe7, 0x25}));
}

// Seed at the origin, an arm along x, a tower along z at its end, an arm
// along y, then a particle above one of the arm (nearer along z, joined later)
// and one below another (farther, joined later).
std::vector<point> cubic_fixture() {
  std::vector<point> ps{{0, 0, 0}};
  for (int x = 1; x <= 6; ++x) ps.push_back({x, 0, 0});
  for (int z = 1; z <= 4; ++z) ps.push_back({6, 0, z});
  for (int y = 1; y <= 3; ++y) ps.push_back({6, y, 0});
  ps.push_back({4, 0, 1});   // order 14: nearer than (4, 0, 0) along z
  ps.push_back({5, 0, -1});  // order 15: behind (5, 0, 0) along z
  return ps;
}

TEST_F(RenderTest, CubicLatticeShowsTheNearestParticleShadedByDepth) {
  const auto ps = cubic_fixture();
  struct Case {
    const char* name;
    axis view;
    std::int64_t scale;
    std::uint32_t width, height;  // the projection's extent in cells times scale
  };
  const Case cases[] = {
      {"along z: x right, y up, 7 x 4 cells", axis::z, 10, 70, 40},
      {"along x: y right, z up, 4 x 6 cells", axis::x, 11, 44, 66},
      {"along y: z right, x up, 6 x 7 cells", axis::y, 10, 60, 70},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    render_options o;
    o.size = 70;
    o.view = c.view;
    auto png = draw(ps, 3, o);
    ASSERT_EQ(png.width, c.width);
    ASSERT_EQ(png.height, c.height);
    expect_picture(png, expected_picture(ps, 3, c.view, c.scale, c.width, c.height, {0, 0, 0}));
  }

  // Along z (depth -1 .. 4), pixel rows from the top: y = 0 is row 3.
  render_options o;
  o.size = 70;
  auto png = draw(ps, 3, o);
  auto at = [&](int x, int y) { return pixel(png, x * 10 + 5, (3 - y) * 10 + 5); };
  // The tower's top, the nearest layer, at full colour although it joined
  // before the arm along y.
  EXPECT_EQ(at(6, 0), dla::image::order_colour(10, 16));
  // A later particle nearer the viewer hides an earlier one...
  EXPECT_EQ(at(4, 0), shade(dla::image::order_colour(14, 16), 77 + 179 * 2 / 5));
  // ...and a later one behind stays hidden.
  EXPECT_EQ(at(5, 0), shade(dla::image::order_colour(5, 16), 77 + 179 * 1 / 5));
  EXPECT_EQ(at(0, 3), (rgb{0, 0, 0}));
}

TEST_F(RenderTest, RefusesWhatCannotBeDrawn) {
  const std::vector<point> one{{0, 0, 0}};
  render_options tiny;
  tiny.size = 0;
  render_options huge;
  huge.size = 20000;
  struct Case {
    const char* name;
    std::vector<point> ps;
    int dimension;
    render_options options;
  };
  const Case cases[] = {
      {"no particles", {}, 2, {}},
      {"four dimensions", one, 4, {}},
      {"one dimension", one, 1, {}},
      {"size 0", one, 2, tiny},
      {"more than 2^28 pixels", {{0, 0, 0}, {19999, 19999, 0}}, 2, huge},
  };
  for (const Case& c : cases) {
    auto image = dla::image::render(c.ps, c.dimension, c.options);
    EXPECT_FALSE(image) << c.name;
  }
}

TEST_F(RenderTest, ALoneSeedIsItsMarker) {
  render_options o;
  o.size = 1;
  auto png = draw({{5, -7, 0}}, 2, o);
  ASSERT_EQ(png.width, 1u);
  EXPECT_EQ(pixel(png, 0, 0), dla::image::seed_marker);
}

}  // namespace

namespace {

// Two particles and four perimeter sites of probabilities 0.5, 0.05, 0.005
// and 0: at scale 2 each cell is a 2 x 2 square, coloured by log10 p from
// viridis entry 255 (the largest) down to 0 (the smallest positive), the
// particles grey, the unhit site background.
TEST_F(RenderTest, GrowthProbabilitiesColourThePerimeterByTheirLogarithm) {
  const std::vector<point> particles = {{0, 0, 0}, {1, 0, 0}};
  const std::vector<point> sites = {{2, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {1, 1, 0}};
  const std::vector<double> p = {0.5, 0.05, 0.005, 0.0};
  for (background back : {background::black, background::white}) {
    render_options options;
    options.size = 8;  // extent 4 cells: scale 2
    options.back = back;
    auto image = dla::image::render_growth(particles, sites, p, options);
    ASSERT_TRUE(image) << image.error().message;
    const fs::path out = dir / "growth.png";
    ASSERT_TRUE(dla::image::write_png(out, *image));
    const auto png = dla::image::testing::read_png(out.string());
    ASSERT_TRUE(png.ok) << png.message;
    EXPECT_EQ(png.width, 8u);
    EXPECT_EQ(png.height, 4u);
    const std::uint8_t grey = back == background::white ? 160 : 96;
    const std::uint8_t none = back == background::white ? 255 : 0;
    const auto v = dla::image::viridis();
    // Columns: x = -1, 0, 1, 2 at pixels 0, 2, 4, 6; rows: y = 1 on top.
    EXPECT_EQ(pixel(png, 7, 3), v[255]);                   // (2, 0)
    EXPECT_EQ(pixel(png, 0, 2), v[127]);                   // (-1, 0): halfway in log10
    EXPECT_EQ(pixel(png, 3, 0), v[0]);                     // (0, 1)
    EXPECT_EQ(pixel(png, 4, 1), (rgb{none, none, none}));  // (1, 1), never hit
    EXPECT_EQ(pixel(png, 2, 3), (rgb{grey, grey, grey}));  // the seed
    EXPECT_EQ(pixel(png, 5, 2), (rgb{grey, grey, grey}));  // (1, 0)
  }
  const std::vector<double> negative = {0.5, -0.1, 0, 0};
  const std::vector<double> nothing(4, 0.0);
  EXPECT_FALSE(dla::image::render_growth(particles, sites, negative));
  EXPECT_FALSE(dla::image::render_growth(particles, sites, nothing));
  EXPECT_FALSE(dla::image::render_growth(particles, sites, std::vector<double>{1.0}));
  EXPECT_FALSE(dla::image::render_growth({}, sites, p));
}

}  // namespace
