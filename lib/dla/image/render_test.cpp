// Pictures decoded from the PNG files written: their size, the seed's marker,
// each particle's colour by its join order, the nearest particle and its depth
// shade on the cubic lattice, and background everywhere else.
#include "dla/image/render.hpp"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <array>
#include <climits>
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "dla/image/colour.hpp"
#include "dla/image/legend.hpp"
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
    auto image = dla::image::render(particles, *dla::space::lattice_of_dim(dimension), options);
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

// The planar picture as the layout rules describe it, pixel by pixel: the
// cell each pixel shows (floor(p * E / size) from the corner), whether the
// seed's plus covers it. Slow and plain, for fixtures of a few dozen
// particles drawn at least one pixel per cell.
std::vector<rgb> expected_picture(const std::vector<point>& ps, std::int64_t size, std::uint32_t w,
                                  std::uint32_t h, rgb back) {
  std::int64_t u0 = INT64_MAX, u1 = INT64_MIN, v0 = INT64_MAX, v1 = INT64_MIN;
  for (const point& p : ps) {
    u0 = std::min<std::int64_t>(u0, p.x), u1 = std::max<std::int64_t>(u1, p.x);
    v0 = std::min<std::int64_t>(v0, p.y), v1 = std::max<std::int64_t>(v1, p.y);
  }
  const std::int64_t extent = std::max(u1 - u0, v1 - v0) + 1;
  auto cell_of = [&](std::int64_t pixel) { return pixel * extent / size; };
  const std::int64_t seed_u = ps[0].x - u0, seed_v = v1 - ps[0].y;
  std::int64_t sx0 = -1, sx1 = -1, sy0 = -1, sy1 = -1;
  for (std::int64_t p = 0; p < size; ++p) {
    if (cell_of(p) == seed_u) sx0 = sx0 < 0 ? p : sx0, sx1 = p + 1;
    if (cell_of(p) == seed_v) sy0 = sy0 < 0 ? p : sy0, sy1 = p + 1;
  }
  const std::int64_t arm = std::max<std::int64_t>(2 * (sx1 - sx0), 4);
  std::vector<rgb> out(std::size_t{w} * h, back);
  for (std::int64_t y = 0; y < h; ++y) {
    for (std::int64_t x = 0; x < w; ++x) {
      rgb& o = out[y * w + x];
      for (int i = 0; i < int(ps.size()); ++i) {
        if (ps[i].x - u0 == cell_of(x) && v1 - ps[i].y == cell_of(y)) {
          o = dla::image::order_colour(i, ps.size());
          break;
        }
      }
      const bool in_row = y >= sy0 && y < sy1 && x >= sx0 - arm && x < sx1 + arm;
      const bool in_col = x >= sx0 && x < sx1 && y >= sy0 - arm && y < sy1 + arm;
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

TEST_F(RenderTest, SquareLatticeCellsAreCrispBlocksAtTheSizeAsked) {
  const auto ps = square_fixture();  // 24 x 11 cells
  struct Case {
    const char* name;
    std::int32_t size;
    background back;
    std::uint32_t width, height;
  };
  const Case cases[] = {
      {"4 pixels a cell on black", 96, background::black, 96, 44},
      {"4.125 pixels a cell on white: blocks of 4 and 5", 99, background::white, 99, 45},
      {"one pixel per cell", 24, background::black, 24, 11},
      {"just under two pixels a cell", 47, background::white, 47, 22},
      {"default size 1024", 1024, background::black, 1024, 469},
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
    // Hard facts first: the rightmost particle (order 20 of 30) at the right
    // edge, the last particle (the map's end) at the bottom left corner.
    EXPECT_EQ(pixel(png, c.width - 1, (8 * c.size + 23) / 24),
              dla::image::viridis()[20 * 255 / 29]);
    EXPECT_EQ(pixel(png, 0, c.height - 1), (rgb{0xfd, 0xe7, 0x25}));
    EXPECT_EQ(pixel(png, c.width - 1, 0), back);
    expect_picture(png, expected_picture(ps, c.size, c.width, c.height, back));
  }

  // A cell joined twice shows its first particle, not the later one.
  auto twice = ps;
  twice.push_back({5, 0, 0});
  render_options o;
  o.size = 99;
  auto png = draw(twice, 2, o);
  ASSERT_EQ(png.width, 99u);
  // The cell is 8 columns and 8 rows from the corner: pixels 33 to 37.
  EXPECT_EQ(pixel(png, 35, 35), dla::image::order_colour(5, twice.size()));
  expect_picture(png, expected_picture(twice, 99, 99, 45, rgb{0, 0, 0}));
}

// Cells smaller than a pixel: each pixel is the mean of what it covers, by
// area, empty cells counting as background.
TEST_F(RenderTest, WideAggregatesAreAveragedByArea) {
  // A filled 30 x 30 square at 10 pixels: each pixel the mean of its 9 cells.
  std::vector<point> filled;
  for (int y = 0; y < 30; ++y)
    for (int x = 0; x < 30; ++x) filled.push_back({x, -y, 0});
  render_options o;
  o.size = 10;
  auto png = draw(filled, 2, o);
  ASSERT_EQ(png.width, 10u);
  ASSERT_EQ(png.height, 10u);
  for (std::uint32_t py = 5; py < 10; ++py) {
    for (std::uint32_t px = 5; px < 10; ++px) {
      double sum[3] = {0, 0, 0};
      for (int y = 0; y < 3; ++y) {
        for (int x = 0; x < 3; ++x) {
          const rgb c = dla::image::order_colour((py * 3 + y) * 30 + px * 3 + x, 900);
          sum[0] += c.r, sum[1] += c.g, sum[2] += c.b;
        }
      }
      const rgb want{std::uint8_t(std::lround(sum[0] / 9)), std::uint8_t(std::lround(sum[1] / 9)),
                     std::uint8_t(std::lround(sum[2] / 9))};
      EXPECT_EQ(pixel(png, px, py), want) << px << ", " << py;
    }
  }

  // A one-cell line of 100 cells on white at 10 pixels: each pixel holds ten
  // cells, a tenth of a pixel high, so nine tenths of it stay background.
  std::vector<point> line;
  for (int x = 0; x < 100; ++x) line.push_back({x, 0, 0});
  o.back = background::white;
  auto thin = draw(line, 2, o);
  ASSERT_EQ(thin.width, 10u);
  ASSERT_EQ(thin.height, 1u);
  for (std::uint32_t k = 5; k < 10; ++k) {
    double r = 255 * 0.9;
    for (int c = 0; c < 10; ++c) r += dla::image::order_colour(10 * k + c, 100).r * 0.01;
    EXPECT_EQ(pixel(thin, k, 0).r, std::lround(r)) << k;
  }
  // The seed's plus: one pixel, its arms 4 pixels long.
  for (std::uint32_t k = 0; k < 5; ++k) EXPECT_EQ(pixel(thin, k, 0), dla::image::seed_marker);

  // The long side is exactly `size`, the short one rounded.
  o.size = 1024;
  auto big = draw({{0, 0, 0}, {2999, 1499, 0}}, 2, o);
  EXPECT_EQ(big.width, 1024u);
  EXPECT_EQ(big.height, 512u);  // 1500 * 1024 / 3000

  // Three particles 2^32 cells apart: a picture like any other, the seed's
  // plus in the middle and the rest background.
  o.size = 64;
  auto far = draw({{0, 0, 0}, {INT32_MIN, INT32_MIN, 0}, {INT32_MAX, INT32_MAX, 0}}, 2, o);
  ASSERT_EQ(far.width, 64u);
  ASSERT_EQ(far.height, 64u);
  EXPECT_EQ(pixel(far, 32, 31), dla::image::seed_marker);
  EXPECT_EQ(pixel(far, 10, 10), (rgb{255, 255, 255}));
}

// The area-weighted picture summed the plain way: every particle in join
// order straight into one table of per-pixel sums, in the same double
// arithmetic, then the seed's plus. The renderer sums band by band instead;
// the bytes must not change.
std::vector<std::uint8_t> direct_area_weighted(const std::vector<point>& ps, std::int64_t size,
                                               std::int64_t w, std::int64_t h, double back) {
  std::int64_t u0 = INT64_MAX, u1 = INT64_MIN, v0 = INT64_MAX, v1 = INT64_MIN;
  for (const point& p : ps) {
    u0 = std::min<std::int64_t>(u0, p.x), u1 = std::max<std::int64_t>(u1, p.x);
    v0 = std::min<std::int64_t>(v0, p.y), v1 = std::max<std::int64_t>(v1, p.y);
  }
  const double s = double(size) / double(std::max(u1 - u0, v1 - v0) + 1);
  auto spans = [&](std::int64_t c, std::int64_t limit, std::int64_t pixel[2], double share[2]) {
    const double lo = double(c) * s, hi = double(c + 1) * s;
    pixel[0] = std::min<std::int64_t>(std::int64_t(lo), limit - 1);
    const double edge = double(pixel[0] + 1);
    pixel[1] = hi > edge && pixel[0] + 1 < limit ? pixel[0] + 1 : -1;
    share[0] = pixel[1] < 0 ? std::min(hi, edge) - lo : edge - lo;
    share[1] = pixel[1] < 0 ? 0 : hi - edge;
  };
  std::vector<std::array<double, 4>> sum(std::size_t(w * h), {0, 0, 0, 0});
  for (std::size_t i = 0; i < ps.size(); ++i) {
    std::int64_t px[2], py[2];
    double ax[2], ay[2];
    spans(ps[i].x - u0, w, px, ax);
    spans(v1 - ps[i].y, h, py, ay);
    const rgb c = dla::image::order_colour(i, ps.size());
    for (int a = 0; a < 2; ++a) {
      for (int b = 0; b < 2; ++b) {
        if (py[a] < 0 || px[b] < 0) continue;
        const double area = ax[b] * ay[a];
        auto& o = sum[std::size_t(py[a] * w + px[b])];
        o[3] += area, o[0] += c.r * area, o[1] += c.g * area, o[2] += c.b * area;
      }
    }
  }
  std::vector<std::uint8_t> out(sum.size() * 3);
  for (std::size_t at = 0; at < sum.size(); ++at) {
    for (int k = 0; k < 3; ++k) {
      const double v = sum[at][k] + back * (1.0 - std::min(sum[at][3], 1.0));
      out[at * 3 + k] = std::uint8_t(std::clamp(std::lround(v), 0L, 255L));
    }
  }
  const std::int64_t sx = std::int64_t(double(ps[0].x - u0) * s);
  const std::int64_t sy = std::int64_t(double(v1 - ps[0].y) * s);
  for (std::int64_t y = 0; y < h; ++y) {
    for (std::int64_t x = 0; x < w; ++x) {
      if ((y == sy && std::abs(x - sx) <= 4) || (x == sx && std::abs(y - sy) <= 4)) {
        out[std::size_t(y * w + x) * 3] = 255;
        out[std::size_t(y * w + x) * 3 + 1] = out[std::size_t(y * w + x) * 3 + 2] = 0;
      }
    }
  }
  return out;
}

// Random clouds, with repeated cells, over boxes whose short side is rounded
// up or down and whose pictures span several bands of rows.
// A short side rounded down crops the cells beyond its last pixel: they add
// nothing (they once added a negative share, darkening the last pixels).
TEST_F(RenderTest, CellsBeyondARoundedDownSideAddNothing) {
  // 24 x 1000 cells at 100 pixels: 0.1 pixel a cell, 2.4 pixels rounded to 2,
  // so columns 20-23 fall outside. Each pixel row's two pixels cover the same
  // rows of cells, ten columns apart in join order: the same colour.
  std::vector<point> filled;
  for (int y = 0; y < 1000; ++y)
    for (int x = 0; x < 24; ++x) filled.push_back({x, -y, 0});
  render_options o;
  o.size = 100;
  auto png = draw(filled, 2, o);
  ASSERT_EQ(png.width, 2u);
  ASSERT_EQ(png.height, 100u);
  for (std::uint32_t py = 40; py < 60; ++py) {
    const rgb left = pixel(png, 0, py), right = pixel(png, 1, py);
    EXPECT_NEAR(right.r, left.r, 2) << py;
    EXPECT_NEAR(right.g, left.g, 2) << py;
    EXPECT_NEAR(right.b, left.b, 2) << py;
  }
}

TEST_F(RenderTest, AreaWeightedPixelsAreTheDirectSumsToTheLastBit) {
  struct Case {
    std::int32_t size, box_w, box_h, count;
    background back;
  };
  const Case cases[] = {
      {256, 900, 700, 6000, background::black},   // 8 bands of 32 rows
      {300, 310, 1200, 4000, background::white},  // 0.25 pixels a cell, tall
      {130, 131, 61, 3000, background::black},    // nearly a pixel a cell
      {97, 1000, 1000, 2000, background::white},
      {200, 600, 203, 5000, background::white},  // short side 67.67: rounds up
      {200, 600, 205, 5000, background::black},  // 68.33: rounds down
      // 36 cells a pixel: exact means of n / 36 often fall on a half, where
      // the rounding of the sums decides the byte.
      {60, 360, 360, 60000, background::white},
  };
  std::uint64_t state = 12345;
  auto next = [&](std::int32_t below) {
    state = state * 6364136223846793005ULL + 1442695040888963407ULL;
    return std::int32_t((state >> 33) % std::uint64_t(below));
  };
  for (const Case& c : cases) {
    // The corners fix the box; a tenth of the particles repeat a cell.
    std::vector<point> ps{
        {next(c.box_w), next(c.box_h), 0}, {0, 0, 0}, {c.box_w - 1, c.box_h - 1, 0}};
    while (ps.size() < std::size_t(c.count)) {
      if (next(10) == 0) {
        ps.push_back(ps[std::size_t(next(std::int32_t(ps.size())))]);
      } else {
        ps.push_back({next(c.box_w), next(c.box_h), 0});
      }
    }
    render_options o;
    o.size = c.size;
    o.back = c.back;
    auto image = dla::image::render(ps, dla::space::kind::square, o);
    ASSERT_TRUE(image) << image.error().message;
    const auto want = direct_area_weighted(ps, c.size, image->width, image->height,
                                           c.back == background::white ? 255 : 0);
    ASSERT_EQ(image->rgb.size(), want.size()) << c.size << " " << c.box_w << " x " << c.box_h;
    std::size_t wrong = 0;
    for (std::size_t i = 0; i < want.size(); ++i) wrong += image->rgb[i] != want[i];
    EXPECT_EQ(wrong, 0u) << c.size << " " << c.box_w << " x " << c.box_h;
  }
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

int brightness(rgb c) {
  return c.r + c.g + c.b;
}

// The seed's red, however lit and hazed.
bool reddish(rgb c) {
  return c.r > c.g + 40 && c.r > c.b + 40;
}

// The hue a pixel is nearest to among `choices`.
std::size_t nearest(rgb c, std::initializer_list<rgb> choices) {
  std::size_t best = 0, at = 0;
  long best_d = LONG_MAX;
  for (rgb o : choices) {
    const long d = long(c.r - o.r) * (c.r - o.r) + long(c.g - o.g) * (c.g - o.g) +
                   long(c.b - o.b) * (c.b - o.b);
    if (d < best_d) best_d = d, best = at;
    ++at;
  }
  return best;
}

TEST_F(RenderTest, CubicParticlesAreShadedSpheresAtTheSizeAsked) {
  const auto ps = cubic_fixture();
  struct Case {
    const char* name;
    axis view;
    std::uint32_t width, height;  // the long side of the projection's extent is 70
  };
  const Case cases[] = {
      {"along z: x right, y up, 7 x 4 cells", axis::z, 70, 40},
      {"along x: y right, z up, 4 x 6 cells", axis::x, 47, 70},
      {"along y: z right, x up, 6 x 7 cells", axis::y, 60, 70},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    render_options o;
    o.size = 70;
    o.view = c.view;
    auto png = draw(ps, 3, o);
    EXPECT_EQ(png.width, c.width);
    EXPECT_EQ(png.height, c.height);
  }

  // Along z at 10 pixels a cell; pixel rows from the top: y = 0 is row 3.
  render_options o;
  o.size = 70;
  auto png = draw(ps, 3, o);
  auto at = [&](int x, int y, int dx = 0, int dy = 0) {
    return pixel(png, x * 10 + 5 + dx, (3 - y) * 10 + 5 + dy);
  };
  // Lambert: the upper left of a sphere, towards the light, is brighter than
  // its lower right, and neighbouring pixels differ.
  EXPECT_GT(brightness(at(2, 0, -2, -2)), brightness(at(2, 0, 2, 2)) + 60);
  EXPECT_NE(at(2, 0, -1, 0), at(2, 0, 0, 0));
  // A later particle nearer the viewer hides an earlier one, and a later one
  // behind stays hidden.
  const rgb o4 = dla::image::order_colour(4, 16), o14 = dla::image::order_colour(14, 16);
  const rgb o5 = dla::image::order_colour(5, 16), o15 = dla::image::order_colour(15, 16);
  EXPECT_EQ(nearest(at(4, 0), {o4, o14}), 1u);
  EXPECT_EQ(nearest(at(5, 0), {o5, o15}), 0u);
  EXPECT_EQ(at(0, 3), (rgb{0, 0, 0}));
  // The seed is a red sphere, larger than a particle.
  EXPECT_TRUE(reddish(at(0, 0)));
  EXPECT_TRUE(reddish(at(0, 0, 0, -7)));
}

TEST_F(RenderTest, DepthIsHazeAndTheSeedHidesBehindWhatIsInFront) {
  // The same particle near the viewer and far from it (the others fixed):
  // far, it is mixed towards grey, not darkened into the colour map's end.
  auto centre_of_last = [&](int z) {
    render_options o;
    o.size = 100;
    auto png = draw({{0, 0, 0}, {4, 0, 3}, {8, 0, z}}, 3, o);
    return pixel(png, 8 * 100 / 9 + 5, png.height / 2);
  };
  const rgb near = centre_of_last(3), far = centre_of_last(-3);
  EXPECT_GT(far.b, near.b + 10);  // yellow's blue is low; the haze's is not
  EXPECT_LT(far.r, near.r - 10);
  EXPECT_GT(brightness(far), 3 * 80);

  // A particle straight in front of the seed covers its middle; the seed's
  // larger sphere still shows around it. Seen from the side, the seed is whole.
  const std::vector<point> ps{{0, 0, 0}, {0, 0, 3}, {5, 3, 0}};
  render_options o;
  o.size = 60;
  auto front = draw(ps, 3, o);
  ASSERT_EQ(front.height, 40u);
  EXPECT_FALSE(reddish(pixel(front, 5, 35)));
  EXPECT_TRUE(reddish(pixel(front, 5, 28)));
  o.view = axis::y;
  auto side = draw(ps, 3, o);
  EXPECT_TRUE(reddish(pixel(side, 5, side.height - 5)));
}

TEST_F(RenderTest, AFreeViewTurnsTheLineOfSight) {
  const auto ps = cubic_fixture();
  render_options along_x;
  along_x.size = 80;
  along_x.view = axis::x;
  render_options angles = along_x;
  angles.angles = dla::image::view_angles{0, 0};
  auto a = dla::image::render(ps, dla::space::kind::cubic, along_x),
       b = dla::image::render(ps, dla::space::kind::cubic, angles);
  ASSERT_TRUE(a && b);
  EXPECT_EQ(a->rgb, b->rgb);

  // A rod of 10 cells along x: end on from azimuth 0, full length from 90.
  std::vector<point> rod;
  for (int x = 0; x < 10; ++x) rod.push_back({x, 0, 0});
  render_options o;
  o.size = 100;
  o.angles = dla::image::view_angles{0, 0};
  auto end_on = dla::image::render(rod, dla::space::kind::cubic, o);
  o.angles = dla::image::view_angles{90, 0};
  auto side = dla::image::render(rod, dla::space::kind::cubic, o);
  o.angles = dla::image::view_angles{45, 0};
  auto oblique = dla::image::render(rod, dla::space::kind::cubic, o);
  ASSERT_TRUE(end_on && side && oblique);
  EXPECT_EQ(end_on->width, 100u);
  EXPECT_EQ(end_on->height, 100u);
  EXPECT_EQ(side->width, 100u);
  EXPECT_EQ(side->height, 10u);
  // At 45 degrees the rod spans 9 / sqrt(2) + 1 cells.
  EXPECT_EQ(oblique->height, static_cast<std::uint32_t>(std::lround(100 / (9 / std::sqrt(2) + 1))));
}

TEST_F(RenderTest, SpheresSmallerThanAPixelStayVisible) {
  // 1000 cells across at 100 pixels: a tenth of a pixel a sphere.
  std::vector<point> ps{{0, 0, 0}};
  for (int x = 500; x < 1000; x += 50) ps.push_back({x, 0, x});
  render_options o;
  o.size = 100;
  auto png = draw(ps, 3, o);
  ASSERT_EQ(png.width, 100u);
  int lit = 0;
  for (std::uint32_t x = 0; x < png.width; ++x) lit += brightness(pixel(png, x, 0)) > 0;
  EXPECT_GE(lit, 11);
}

TEST(Legend, ScaleBarsAreRoundLengthsUnderAFifth) {
  const std::pair<double, double> cases[] = {{100, 20}, {24, 2},   {1000, 200},
                                             {3, 0.5},  {12.5, 2}, {5, 1}};
  for (auto [extent, units] : cases)
    EXPECT_EQ(dla::image::scale_bar_units(extent), units) << extent;
}

TEST_F(RenderTest, TheLegendShowsTheColourMapAndAScaleBar) {
  const auto ps = square_fixture();
  render_options o;
  o.size = 400;
  o.legend = true;
  auto png = draw(ps, 2, o);
  ASSERT_EQ(png.width, 400u);
  // In the bottom rows: a row holding both ends of viridis, and a row of
  // white scale bar 2 cells (400 / 24 pixels each) long.
  bool bar = false;
  std::uint32_t longest_white = 0;
  for (std::uint32_t y = png.height * 3 / 4; y < png.height; ++y) {
    bool first = false, last = false;
    std::uint32_t run = 0;
    for (std::uint32_t x = 0; x < png.width / 2; ++x) {
      first |= pixel(png, x, y) == dla::image::viridis()[0];
      last |= pixel(png, x, y) == dla::image::viridis()[255];
      run = pixel(png, x, y) == rgb{255, 255, 255} ? run + 1 : 0;
      longest_white = std::max(longest_white, run);
    }
    bar |= first && last;
  }
  EXPECT_TRUE(bar);
  EXPECT_EQ(longest_white, static_cast<std::uint32_t>(std::lround(2 * 400.0 / 24)));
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
    render_options options;
  };
  const Case cases[] = {
      {"no particles", {}, {}},
      {"size 0", one, tiny},
      {"more than 2^28 pixels", {{0, 0, 0}, {19999, 19999, 0}}, huge},
  };
  for (const Case& c : cases) {
    auto image = dla::image::render(c.ps, dla::space::kind::square, c.options);
    EXPECT_FALSE(image) << c.name;
  }
}

TEST_F(RenderTest, ALoneSeedIsItsMarker) {
  render_options o;
  o.size = 1;
  auto png = draw({{5, -7, 0}}, 2, o);
  ASSERT_EQ(png.width, 1u);
  EXPECT_EQ(pixel(png, 0, 0), dla::image::seed_marker);
  o.size = 20;
  auto sphere = draw({{5, -7, 2}}, 3, o);
  ASSERT_EQ(sphere.width, 20u);
  const rgb middle = pixel(sphere, 10, 10);
  EXPECT_GT(middle.r, 150);
  EXPECT_EQ(middle.g, middle.b);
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

// Spheres coloured by probability: viridis' ends by log10 on the hit
// spheres (the light scales the channels alike), grey on the one with none,
// and no red seed sphere over the first.
TEST_F(RenderTest, GrowthSpheresColourEachSphereByItsProbability) {
  const std::vector<std::array<double, 3>> centres = {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}};
  const std::vector<double> p = {0.0, 0.02, 0.0002};
  render_options options;
  options.size = 30;  // 10 pixels a sphere, centres at 5, 15, 25 on row 5
  options.legend = true;
  auto image = dla::image::render_growth_spheres(centres, 1.0, p, options);
  ASSERT_TRUE(image) << image.error().message;
  ASSERT_EQ(image->width, 30u);
  ASSERT_EQ(image->height, 10u);
  const auto at = [&](std::uint32_t x, std::uint32_t y) {
    const std::uint8_t* c = image->rgb.data() + (std::size_t{y} * image->width + x) * 3;
    return rgb{c[0], c[1], c[2]};
  };
  const rgb seed = at(5, 5), high = at(15, 5), low = at(25, 5);
  EXPECT_EQ(seed.r, seed.g);
  EXPECT_EQ(seed.g, seed.b);
  EXPECT_GT(seed.r, 40);
  EXPECT_GT(high.r, high.b);  // viridis 255, yellow
  EXPECT_GT(high.g, high.b);
  EXPECT_GT(low.b, low.r);  // viridis 0, purple
  EXPECT_GT(low.r, low.g);
  // No legend: at this size its paper and scale rule would cover the grey
  // sphere's lower left.
  const rgb corner = at(3, 6);
  EXPECT_EQ(corner.r, corner.b);
  EXPECT_GT(corner.r, 40);
  EXPECT_LT(corner.r, 200);
  const std::vector<double> negative = {0.5, -0.1, 0}, nothing(3, 0.0);
  EXPECT_FALSE(dla::image::render_growth_spheres(centres, 1.0, negative));
  EXPECT_FALSE(dla::image::render_growth_spheres(centres, 1.0, nothing));
  EXPECT_FALSE(dla::image::render_growth_spheres(centres, 1.0, std::vector<double>{1.0}));
  EXPECT_FALSE(dla::image::render_growth_spheres(centres, 0.0, p));
  EXPECT_FALSE(dla::image::render_growth_spheres({}, 1.0, {}));
}

}  // namespace
