// An aggregate as one self-contained HTML page that opens from disk, offline,
// in any browser with WebGL: the particles as shaded spheres coloured by join
// order (the PNG's viridis), a colour bar, orbit and zoom with the mouse, and
// a slider that shows the first n particles with play/pause (the growth
// replayed). The page holds everything it needs:
//   - three.js and its licence, and the viewer's own script and style
//     (viewer.js, viewer.css), embedded into the program at build time;
//   - a JSON record (id "dla-meta"): dimension, count, sphere diameter, the
//     viridis table, the title;
//   - the particles (id "dla-positions"): base64 of little-endian float32
//     x y z per particle in join order, centred on the bounding box's centre
//     (so float32 keeps a lattice coordinate exact up to 2^24 cells from it).
// Coordinates are real numbers, so lattice and continuum aggregates alike are
// drawn; a planar aggregate has z = 0 and is seen from above, without
// turning. The same particles and options always give the same bytes.
#pragma once

#include <span>
#include <string>
#include <vector>

#include "dla/error/expected.hpp"
#include "dla/space/aggregate.hpp"

namespace dla::view {

struct position {
  double x = 0, y = 0, z = 0;
};

struct page_options {
  std::string title = "aggregate";  // shown on the page and as its title
  double diameter = 1;              // a particle's diameter in its coordinates' unit
};

// Lattice sites as positions (z = 0 on the square lattice).
std::vector<position> positions_of(std::span<const space::site> sites);

// The page's bytes for particles of `kind` (its dimension is the record's).
// Errors: no particles, more than 2^24 particles (a page no browser would
// load), a coordinate that is not finite or too far from the others for
// float32, a diameter that is not positive and finite.
dla::expected<std::string> render_page(std::span<const position> particles, space::kind kind,
                                       const page_options& options = {});

}  // namespace dla::view
