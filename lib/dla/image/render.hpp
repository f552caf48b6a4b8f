// Drawing an aggregate as an RGB raster coloured by join order.
//
// Size. The picture spans the aggregate's extent in the two image axes plus
// one particle (a lattice cell, or a sphere's diameter), E units on its long
// side, and its long side is exactly `size` pixels: s = size / E pixels per
// unit, the short side round(e * s) pixels for an extent e (at least 1).
//
// Planar aggregates (square lattice). Each cell is a square of the raster:
// - s >= 1: crisp blocks; pixel (px, py) shows the cell floor(px * E / size)
//   columns and floor(py * E / size) rows from the box's corner (blocks of
//   floor(s) or ceil(s) pixels), the particle there in its colour;
// - s < 1: area-weighted; a pixel is the mean of the cells it covers, each
//   weighted by the area it shares with the pixel, empty cells counting as
//   background. Rows run from the top: image up is +y.
//   The seed carries a red plus centred on its cell, one cell (at least one
//   pixel) wide, its arms reaching max(2 cells, 4 pixels) beyond the cell.
//
// Aggregates in space (cubic lattice, or any real-coordinate cloud). Each
// particle is a sphere of the given diameter (one cell on the lattice) seen
// in orthographic projection along a line of sight, drawn with a z-buffer:
// - along an axis (u right, v up, the viewer on the +w side):
//   axis z: u = x, v = y, w = z;  axis x: u = y, v = z, w = x;
//   axis y: u = z, v = x, w = y;
// - or from a direction of azimuth a (about z, from +x towards +y) and
//   elevation e (above the xy plane), in degrees: w = (cos e cos a,
//   cos e sin a, sin e), u = (-sin a, cos a, 0), v = w x u; (0, 0) is the
//   view along x, (0, 90) looks down z with +y to the right.
// A sphere's pixels are lit by Lambert's law from the upper left front
// (ambient 0.3, diffuse 0.7), so neighbouring pixels of one sphere differ in
// brightness. The depth cue is haze, not darkness: the farthest surface is
// mixed 45 % towards a grey (80 on black, 200 on white), the nearest not at
// all, so the old dark-purple core stays distinct from far young particles.
// The seed is a red sphere 1.8 particles across, z-buffered like the others,
// so whatever lies in front of it covers it. Spheres smaller than a pixel are
// drawn at 2 or 3 times the resolution and averaged down (area-weighted).
//
// A legend (`legend`) is drawn over the bottom left corner: the join-order
// colour bar (seed on the left) above a scale bar of a round number of units
// (1, 2 or 5 times a power of ten) with its length in digits.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "dla/error/expected.hpp"
#include "dla/image/point.hpp"

namespace dla::image {

enum class background { black, white };
enum class axis { x, y, z };

// A free line of sight, in degrees.
struct view_angles {
  double azimuth = 0, elevation = 0;
};

struct render_options {
  std::int32_t size = 1024;  // pixels on the long side, exactly; >= 1
  background back = background::black;
  axis view = axis::z;                  // line of sight in space
  std::optional<view_angles> angles{};  // replaces `view` when set
  bool legend = false;
};

// Row-major RGB, the top row first, 3 bytes per pixel.
struct raster {
  std::uint32_t width = 0, height = 0;
  std::vector<std::uint8_t> rgb;
};

// `particles` in join order (the first is the seed), lying in a space of
// `kind`; with a third coordinate the picture is the projection along
// `options.view`. Errors: no particles, a size below 1, a picture above 2^28
// pixels (16384 x 16384).
dla::expected<raster> render(std::span<const point> particles, space::kind kind,
                             const render_options& options = {});

// The growth probabilities of a square-lattice aggregate: the particles in
// grey (96 on black, 160 on white) and each perimeter site with a positive
// probability coloured through viridis by log10 of it, from the smallest
// positive probability (entry 0) to the largest (entry 255); sites never hit
// stay background. The picture spans the particles and the sites together,
// its long side exactly `size`: crisp blocks as render's planar ones where a
// cell is at least a pixel, else cell c on pixel floor(c * size / E), a pixel
// several cells share showing the most probable site among them, else a
// particle. No seed marker: the seed's neighbours carry colours
// of their own. Errors: render's, sites and probabilities of different
// lengths, a probability that is negative or not finite, no positive one.
dla::expected<raster> render_growth(std::span<const point> particles, std::span<const point> sites,
                                    std::span<const double> probability,
                                    const render_options& options = {});
// The growth probabilities in space or off the lattice: sphere i of
// `centres` (diameter `diameter`) coloured by probability[i] on
// render_growth's scale (viridis by log10, the smallest positive probability
// entry 0, the largest 255), grey (96 on black, 160 on white) where it is 0,
// shaded and z-buffered as render_spheres draws, along the same lines of
// sight. Off the lattice the spheres are the particles, coloured by the
// probes that first touched each; on the cubic lattice the particles
// (probability 0) and the perimeter sites that were hit. No seed sphere and
// no legend. Errors: render_spheres's, spheres and probabilities of
// different lengths, and render_growth's on the probabilities.
dla::expected<raster> render_growth_spheres(std::span<const std::array<double, 3>> centres,
                                            double diameter, std::span<const double> probability,
                                            const render_options& options = {});
// Spheres of `diameter` centred at real coordinates (x, y, z), in join order.
// Errors as render's, and a coordinate or diameter that is not finite, a
// diameter that is not positive.
dla::expected<raster> render_spheres(std::span<const std::array<double, 3>> centres,
                                     double diameter, const render_options& options = {});

}  // namespace dla::image
