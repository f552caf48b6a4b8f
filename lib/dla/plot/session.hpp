// One PLplot drawing session on its own stream, writing to a pending file:
// device choice, page, colours and font set up once; PLplot's error reports
// caught instead of printed.
#pragma once

#include <cstddef>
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
  series_count = 8,
};

// The glyph that marks a measurement, in the plot and in its legend alike.
inline constexpr const char* marker = "○";

// Starts a stream drawing into `path` (the pending file's temporary) at
// width x height pixels (points for SVG). Errors: the device is not installed.
dla::expected<void> begin(format f, const std::string& path, int width, int height);

// Ends the stream, which writes the file. Errors: PLplot reported a failure
// while drawing.
dla::expected<void> end();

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

// Text for PLplot: its escape character '#' doubled so labels print as given.
std::string text(std::string_view s);

}  // namespace dla::plot::detail
