// The optional legend of a picture, over its bottom left corner on a patch of
// background: the join-order colour bar (the 256 viridis entries, seed on the
// left) and beneath it a scale bar of a round length (1, 2 or 5 times a power
// of ten units, the longest such under a fifth of the long side) with that
// length written beside it in digits of a 3 x 5 pixel font, scaled up with
// the picture.
#pragma once

#include "dla/image/render.hpp"

namespace dla::image {

// `extent`: the units (cells, or the coordinates' unit) the long side spans.
void draw_legend(raster& image, double extent, background back);

// The scale bar's length in units for a long side spanning `extent` units:
// the largest 1, 2 or 5 times a power of ten not above extent / 5 (at least
// the smallest such number that is positive).
double scale_bar_units(double extent);

}  // namespace dla::image
