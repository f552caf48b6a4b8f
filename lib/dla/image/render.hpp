// Drawing an aggregate as an RGB raster, one crisp square per lattice cell,
// coloured by join order.
//
// Layout. The picture spans the aggregate's bounding box in the two image
// axes, extent E cells on its long side. When E <= size, every cell becomes a
// square of scale x scale pixels with scale = max(1, floor(size / E)), so the
// long side is E * scale pixels: at most `size`, and exactly E at scale 1 (no
// margin is added). When E > size the long side is exactly `size` pixels and
// cell c (counted from the box's corner) lands on pixel floor(c * size / E), so
// several cells share a pixel. Rows run from the top: image up is +v.
//
// Image axes (u right, v up) and the line of sight w, with the viewer on the
// +w side looking towards -w, so each view is a right-handed one:
//   square lattice: u = x, v = y (z ignored);
//   cubic, axis z: u = x, v = y, w = z;   axis x: u = y, v = z, w = x;
//   axis y: u = z, v = x, w = y.
//
// Colour. A pixel shows one particle in its join-order colour (colour.hpp).
// Square lattice: the earliest particle among those sharing the pixel. Cubic:
// the nearest one (largest w), the earliest among equally near ones (cells
// that share a pixel), its colour scaled by
// (77 + 179 * (w - w_min) / (w_max - w_min)) / 256 in integer arithmetic: the
// nearest layer at full colour, the farthest at 30 %. Pixels without a
// particle have the background colour, which no particle colour equals.
//
// Seed marker, drawn over everything on both lattices: a red plus (colour.hpp)
// centred on the seed's pixel square, one cell wide, its arms reaching
// max(2 cells, 4 pixels) beyond the square on each side, clipped to the image.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "dla/error/expected.hpp"
#include "dla/image/point.hpp"

namespace dla::image {

enum class background { black, white };
enum class axis { x, y, z };

struct render_options {
  std::int32_t size = 1024;  // pixels on the long side at most; >= 1
  background back = background::black;
  axis view = axis::z;  // line of sight on the cubic lattice
};

// Row-major RGB, the top row first, 3 bytes per pixel.
struct raster {
  std::uint32_t width = 0, height = 0;
  std::vector<std::uint8_t> rgb;
};

// `particles` in join order (the first is the seed), `dimension` 2 (square
// lattice) or 3 (cubic). Errors: no particles, another dimension, a size
// below 1, a picture above 2^28 pixels (16384 x 16384).
dla::expected<raster> render(std::span<const point> particles, int dimension,
                             const render_options& options = {});

// The growth probabilities of a square-lattice aggregate: the particles in
// grey (96 on black, 160 on white) and each perimeter site with a positive
// probability coloured through viridis by log10 of it, from the smallest
// positive probability (entry 0) to the largest (entry 255); sites never hit
// stay background. The layout is render's over the particles and the sites
// together; a pixel several cells share shows the most probable site among
// them, else a particle. No seed marker: the seed's neighbours carry colours
// of their own. Errors: render's, sites and probabilities of different
// lengths, a probability that is negative or not finite, no positive one.
dla::expected<raster> render_growth(std::span<const point> particles, std::span<const point> sites,
                                    std::span<const double> probability,
                                    const render_options& options = {});

}  // namespace dla::image
