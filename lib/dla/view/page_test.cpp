// The page's contents read back: the packed particles decode to the centred
// coordinates in join order, the metadata says what the script needs, a
// hostile title cannot end a script element, and bad input is refused.
#include "dla/view/page.hpp"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "dla/view/assets.hpp"
#include "dla/view/test_base64.hpp"

namespace dla::view {
namespace {

// Reads rendered pages back as text and checks what they carry, with render_page as the main entry
// under test. The helpers undo its last steps: between cuts out an element's contents,
// positions_text picks the coordinate element, and decode_floats turns its base64 into floats. The
// remaining tests search the page for assets and escaped titles, compare two renderings, and match
// the error messages for refused input.
std::string between(const std::string& page, const std::string& open, const std::string& close) {
  const std::size_t start = page.find(open);
  if (start == std::string::npos) return "<missing>";
  // Without a closing text, npos - from is still longer than what is left, so substr returns the
  // rest of the page.
  const std::size_t from = start + open.size();
  return page.substr(from, page.find(close, from) - from);
}

// The inverse of the page's packing: four bytes, lowest first, are joined into a word and
// reinterpreted as a float. A tail shorter than four bytes is dropped.
std::vector<float> decode_floats(const std::string& coded) {
  const std::vector<std::uint8_t> bytes = testing::decode_base64(coded);
  std::vector<float> out;
  for (std::size_t i = 0; i + 4 <= bytes.size(); i += 4) {
    const std::uint32_t word = std::uint32_t{bytes[i]} | std::uint32_t{bytes[i + 1]} << 8 |
                               std::uint32_t{bytes[i + 2]} << 16 |
                               std::uint32_t{bytes[i + 3]} << 24;
    out.push_back(std::bit_cast<float>(word));
  }
  return out;
}

std::string positions_text(const std::string& page) {
  return between(page, "<script type=\"application/octet-stream\" id=\"dla-positions\">",
                 "</script>");
}

TEST(ViewPage, PacksTheParticlesCentredInJoinOrder) {
  // Cubic sites far from the origin (float32 alone would round 100000001.5),
  // and a continuum cluster with fractions.
  struct test_case {
    const char* name;
    space::kind kind;
    std::vector<position> particles;
    std::vector<float> expected;
  };
  // In the cubic case x spans 100000000 to 100000003, y 5 to 7 and z -3 to -2, so the centre is
  // (100000001.5, 6, -2.5) and the third particle lands at (-0.5, 1, 0.5). The planar case has z
  // values of 9 and -9 that must come out as 0. A lone particle is its own centre.
  const test_case cases[] = {
      {"cubic",
       space::kind::cubic,
       {{100000000, 5, -3}, {100000003, 5, -3}, {100000001, 7, -2}},
       {-1.5f, -1, -0.5f, 1.5f, -1, -0.5f, -0.5f, 1, 0.5f}},
      {"continuum plane, z ignored",
       space::kind::continuum_2d,
       {{0.25, -0.5, 9}, {1.25, 0.5, -9}},
       {-0.5f, -0.5f, 0, 0.5f, 0.5f, 0}},
      {"lone seed", space::kind::continuum_3d, {{4, 4, 4}}, {0, 0, 0}},
  };
  for (const test_case& c : cases) {
    auto page = render_page(c.particles, c.kind);
    ASSERT_TRUE(page) << c.name << ": " << page.error().message;
    // Exact comparison works because the expected values are all whole or half numbers, which a
    // float holds without rounding.
    EXPECT_EQ(decode_floats(positions_text(*page)), c.expected) << c.name;
    const std::string meta = between(*page, "id=\"dla-meta\">", "</script>");
    // The trailing comma ends the number, so a count of 2 cannot match the start of 23.
    EXPECT_NE(meta.find("\"dimension\":" + std::to_string(space::row(c.kind).dim) + ","),
              std::string::npos)
        << meta.substr(0, 80);
    EXPECT_NE(meta.find("\"count\":" + std::to_string(c.particles.size()) + ","),
              std::string::npos);
  }
}

TEST(ViewPage, LatticeSitesBecomePositions) {
  // The lowest 32-bit value is written as a subtraction because 2147483648 does not fit an int
  // before the minus is applied. Both extremes are exact in a double, whereas a float would round
  // 2147483647.
  const std::vector<space::site> sites = {{1, -2, 0}, {-2147483647 - 1, 2147483647, 3}};
  const std::vector<position> at = positions_of(sites);
  ASSERT_EQ(at.size(), 2u);
  EXPECT_EQ(at[1].x, -2147483648.0);
  EXPECT_EQ(at[1].y, 2147483647.0);
  EXPECT_EQ(at[1].z, 3.0);
}

TEST(ViewPage, CarriesThreeJsItsLicenceAndTheViewerScript) {
  auto page = render_page(std::vector<position>{{0, 0, 0}, {1, 0, 0}}, space::kind::square);
  ASSERT_TRUE(page);
  EXPECT_NE(page->find(assets::three_js()), std::string::npos);
  EXPECT_NE(page->find("REVISION=\"111\""), std::string::npos);
  EXPECT_NE(page->find("Permission is hereby granted"), std::string::npos);
  EXPECT_NE(page->find(assets::viewer_script()), std::string::npos);
  EXPECT_NE(page->find(assets::viewer_style()), std::string::npos);
  // Nothing outside the page is fetched: no source attribute or link in the
  // page's own markup, no URL scheme in its own script and style.
  std::string markup = *page;
  // The library's own source is cut out first, so that the searches below judge only the markup
  // and the viewer's files.
  markup.erase(markup.find(assets::three_js()), assets::three_js().size());
  EXPECT_EQ(markup.find("src="), std::string::npos);
  EXPECT_EQ(markup.find("<link"), std::string::npos);
  for (std::string_view own : {assets::viewer_script(), assets::viewer_style()}) {
    EXPECT_EQ(own.find("http"), std::string_view::npos);
    // An embedded file must not close its own script or style element.
    EXPECT_EQ(own.find("</"), std::string_view::npos);
  }
  EXPECT_EQ(assets::three_js().find("</script"), std::string_view::npos);
}

TEST(ViewPage, TheTitleCannotBreakOutOfItsElements) {
  page_options options;
  // The title holds each character that either escaper treats specially, and a complete closing
  // tag.
  options.title = "a</script><b>&\"\\";
  auto page = render_page(std::vector<position>{{0, 0, 0}}, space::kind::cubic, options);
  ASSERT_TRUE(page);
  // In HTML the backslash has no special meaning and stays single; in the JSON record below it is
  // doubled.
  EXPECT_EQ(between(*page, "<title>", "</title>"), "a&lt;/script&gt;&lt;b&gt;&amp;&quot;\\");
  // The cut ends at the first closing tag, so an unescaped title would shorten the record and the
  // search below would fail.
  const std::string meta = between(*page, "id=\"dla-meta\">", "</script>");
  EXPECT_NE(meta.find(R"("title":"a\u003c/script\u003e\u003cb\u003e\u0026\"\\")"),
            std::string::npos)
      << meta.substr(0, 200);
}

TEST(ViewPage, TheSameParticlesGiveTheSameBytes) {
  const std::vector<position> at = {{0.1, 0.2, 0.3}, {1, 2, 3}, {-5, 4, 1}};
  EXPECT_EQ(render_page(at, space::kind::continuum_3d).value(),
            render_page(at, space::kind::continuum_3d).value());
}

// Each case breaks one condition and is otherwise acceptable, so the message shows which check
// refused it.
TEST(ViewPage, RefusesWhatItCannotShow) {
  const double inf = std::numeric_limits<double>::infinity();
  const double nan = std::numeric_limits<double>::quiet_NaN();
  struct test_case {
    const char* name;
    std::vector<position> particles;
    space::kind kind;
    double diameter;
    const char* message;
  };
  const test_case cases[] = {
      {"empty", {}, space::kind::cubic, 1, "cannot show an empty aggregate"},
      {"infinite",
       {{0, 0, 0}, {inf, 0, 0}},
       space::kind::cubic,
       1,
       "a particle has a coordinate that is not finite"},
      {"not a number",
       {{0, nan, 0}},
       space::kind::square,
       1,
       "a particle has a coordinate that is not finite"},
      {"too far apart",
       {{-1e300, 0, 0}, {1e300, 0, 0}},
       space::kind::cubic,
       1,
       "the particles lie too far apart to be shown"},
      {"zero diameter",
       {{0, 0, 0}},
       space::kind::cubic,
       0,
       "the particle diameter must be positive and finite"},
      {"infinite diameter",
       {{0, 0, 0}},
       space::kind::cubic,
       inf,
       "the particle diameter must be positive and finite"},
  };
  for (const test_case& c : cases) {
    page_options options;
    options.diameter = c.diameter;
    auto page = render_page(c.particles, c.kind, options);
    // Stops the test when a page was produced after all, since the next line reads the error.
    ASSERT_FALSE(page) << c.name;
    EXPECT_EQ(page.error().message, c.message) << c.name;
  }
  // A planar aggregate's z is not read, so it cannot be refused for it.
  EXPECT_TRUE(render_page(std::vector<position>{{0, 0, nan}}, space::kind::square));
}

}  // namespace
}  // namespace dla::view
