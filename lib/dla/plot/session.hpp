// One PLplot drawing session on its own stream: device choice, page, colours
// and font set up once; PLplot's error reports caught instead of printed.
//
// PLplot never reports its own write errors, and it, fontconfig and GLib
// allocate and start threads beyond the program's reach: under a memory or
// thread limit they end the process by a signal or exit. So a figure is drawn
// in a child process into an anonymous memory file; the parent checks that
// the child ended well and that the bytes are a whole PNG or SVG, and only
// then writes them to the real name through dla::file, every write checked.
#pragma once

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>

#include "dla/error/expected.hpp"
#include "dla/plot/plot.hpp"

namespace dla::plot::detail {

// Colour-map-0 indices the figures draw with.
enum pen : int {
  background = 0,
  ink = 1,     // axes, labels, text
  points = 2,  // measurements
  fit = 3,     // fitted line
  shade = 4,   // fitted range
  guide = 5,   // reference lines
  first_series = 6,
  series_count = 24,
};

// The glyph that marks a measurement, in the plot and in its legend alike.
inline constexpr const char* marker = "○";

// Draws `out` at width x height pixels (points for SVG): `body(context)`
// makes the PLplot calls of the page, in the child. Errors: the device is not
// installed, PLplot reported a failure, the drawing process died or left an
// incomplete file, the file's own errors; `out` is then left as it was.
dla::expected<void> draw(format f, const std::filesystem::path& out, int width, int height,
                         void (*body)(const void* context), const void* context);

// The same for a callable.
template <typename Body>
dla::expected<void> draw(format f, const std::filesystem::path& out, int width, int height,
                         const Body& body) {
  return draw(
      f, out, width, height, [](const void* b) { (*static_cast<const Body*>(b))(); }, &body);
}

// Whether `bytes` end as a complete file of format `f` does: a PNG's IEND
// chunk, an SVG's closing tag.
bool looks_whole(format f, std::string_view bytes);

// The page in millimetres and the current character height, the units the
// figures lay out their margins in: labels are sized in character heights, so
// margins counted in character heights hold them at any page size or device.
struct page_size {
  double width = 0, height = 0;  // mm
  double char_height = 0;        // mm, at the current plschr scale
};
page_size page();

// Sets the character height to `fraction` of the page height, so text keeps
// its size however many panels share the width (PLplot's default height
// follows the page's area), and returns the page with that height.
page_size text_height(double fraction);

// Characters in UTF-8 text, the measure a label's printed width is estimated
// from (PLplot 5.15 cannot measure a string before drawing it).
std::size_t glyphs(std::string_view s);

// Text for PLplot: its escape character '#' doubled so labels print as given,
// and "_{...}" turned into a subscript (PLplot's #d ... #u).
std::string text(std::string_view s);

}  // namespace dla::plot::detail
