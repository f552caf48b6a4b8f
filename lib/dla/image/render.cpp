// The raster: bounding box, cell-to-pixel layout, nearest particle per cell,
// then the seed marker.
#include "dla/image/render.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>

#include "dla/image/colour.hpp"

namespace dla::image {
namespace {

struct view_coords {
  std::int64_t u, v, w;
};

view_coords project(const point& p, int dimension, axis view) {
  if (dimension == 2) return {p.x, p.y, 0};
  switch (view) {
    case axis::x:
      return {p.y, p.z, p.x};
    case axis::y:
      return {p.z, p.x, p.y};
    case axis::z:
      break;
  }
  return {p.x, p.y, p.z};
}

// Where cells land: on a grid of grid_w x grid_h cells of `scale` pixels each.
struct layout {
  std::int64_t u_min = 0, v_max = 0;
  std::int64_t extent = 1;  // cells on the long side
  std::int64_t size = 1;
  bool reduced = false;  // several cells per pixel
  std::int64_t scale = 1;
  std::int64_t grid_w = 1, grid_h = 1;

  std::int64_t map(std::int64_t cells_from_corner) const {
    return reduced ? cells_from_corner * size / extent : cells_from_corner;
  }
  std::int64_t column(std::int64_t u) const { return map(u - u_min); }
  std::int64_t row(std::int64_t v) const { return map(v_max - v); }
};

layout make_layout(std::int64_t u_min, std::int64_t u_max, std::int64_t v_min, std::int64_t v_max,
                   std::int64_t size) {
  layout l;
  l.u_min = u_min;
  l.v_max = v_max;
  l.size = size;
  const std::int64_t ew = u_max - u_min + 1, eh = v_max - v_min + 1;
  l.extent = std::max(ew, eh);
  l.reduced = l.extent > size;
  l.scale = l.reduced ? 1 : size / l.extent;
  l.grid_w = l.map(ew - 1) + 1;
  l.grid_h = l.map(eh - 1) + 1;
  return l;
}

// 16384 x 16384: a 768 MB raster, far beyond any screen or print.
constexpr std::int64_t kMaxPixels = std::int64_t{1} << 28;

constexpr std::uint32_t kEmpty = std::numeric_limits<std::uint32_t>::max();

void fill(raster& image, std::int64_t x0, std::int64_t y0, std::int64_t x1, std::int64_t y1,
          rgb c) {
  x0 = std::max<std::int64_t>(x0, 0);
  y0 = std::max<std::int64_t>(y0, 0);
  x1 = std::min<std::int64_t>(x1, image.width);
  y1 = std::min<std::int64_t>(y1, image.height);
  for (std::int64_t y = y0; y < y1; ++y) {
    std::uint8_t* row = image.rgb.data() + static_cast<std::size_t>(y) * image.width * 3;
    for (std::int64_t x = x0; x < x1; ++x) {
      row[x * 3] = c.r;
      row[x * 3 + 1] = c.g;
      row[x * 3 + 2] = c.b;
    }
  }
}

}  // namespace

dla::expected<raster> render(std::span<const point> particles, int dimension,
                             const render_options& options) {
  if (dimension != 2 && dimension != 3)
    return dla::unexpected(dla::error("cannot draw a " + std::to_string(dimension) +
                                      "-dimensional lattice: only 2 and 3 are drawn"));
  if (particles.empty()) return dla::unexpected(dla::error("cannot draw an empty aggregate"));
  if (particles.size() >= kEmpty)
    return dla::unexpected(dla::error("cannot draw more than 4294967294 particles"));
  if (options.size < 1)
    return dla::unexpected(
        dla::error("image size must be at least 1 pixel, not " + std::to_string(options.size)));

  std::int64_t u_min = std::numeric_limits<std::int64_t>::max(), u_max = -u_min - 1;
  std::int64_t v_min = u_min, v_max = u_max, w_min = u_min, w_max = u_max;
  for (const point& p : particles) {
    view_coords c = project(p, dimension, options.view);
    u_min = std::min(u_min, c.u), u_max = std::max(u_max, c.u);
    v_min = std::min(v_min, c.v), v_max = std::max(v_max, c.v);
    w_min = std::min(w_min, c.w), w_max = std::max(w_max, c.w);
  }
  const layout l = make_layout(u_min, u_max, v_min, v_max, options.size);
  const std::int64_t width = l.grid_w * l.scale, height = l.grid_h * l.scale;
  if (width * height > kMaxPixels)
    return dla::unexpected(dla::error("an image of " + std::to_string(width) + " x " +
                                      std::to_string(height) + " pixels is too large"));

  // Per grid cell: the order of the particle it shows and that particle's w.
  const std::size_t cells = static_cast<std::size_t>(l.grid_w * l.grid_h);
  std::vector<std::uint32_t> shown(cells, kEmpty);
  std::vector<std::int64_t> depth(dimension == 3 ? cells : 0);
  for (std::size_t i = 0; i < particles.size(); ++i) {
    view_coords c = project(particles[i], dimension, options.view);
    std::size_t cell = static_cast<std::size_t>(l.row(c.v) * l.grid_w + l.column(c.u));
    if (shown[cell] == kEmpty) {
      shown[cell] = static_cast<std::uint32_t>(i);
      if (dimension == 3) depth[cell] = c.w - w_min;
    } else if (dimension == 3 && c.w - w_min > depth[cell]) {
      shown[cell] = static_cast<std::uint32_t>(i);
      depth[cell] = c.w - w_min;
    }
  }

  raster image;
  image.width = static_cast<std::uint32_t>(width);
  image.height = static_cast<std::uint32_t>(height);
  const std::uint8_t back = options.back == background::white ? 255 : 0;
  image.rgb.assign(static_cast<std::size_t>(image.width) * image.height * 3, back);

  const std::uint64_t count = particles.size();
  const std::int64_t depth_span = w_max - w_min;
  for (std::int64_t gy = 0; gy < l.grid_h; ++gy) {
    for (std::int64_t gx = 0; gx < l.grid_w; ++gx) {
      const std::size_t cell = static_cast<std::size_t>(gy * l.grid_w + gx);
      if (shown[cell] == kEmpty) continue;
      rgb c = order_colour(shown[cell], count);
      if (dimension == 3 && depth_span > 0) {
        const std::int64_t f = 77 + 179 * depth[cell] / depth_span;
        c = {static_cast<std::uint8_t>(c.r * f / 256), static_cast<std::uint8_t>(c.g * f / 256),
             static_cast<std::uint8_t>(c.b * f / 256)};
      }
      if (l.scale == 1) {
        std::uint8_t* px = image.rgb.data() + (static_cast<std::size_t>(gy) * image.width + gx) * 3;
        px[0] = c.r, px[1] = c.g, px[2] = c.b;
      } else {
        fill(image, gx * l.scale, gy * l.scale, (gx + 1) * l.scale, (gy + 1) * l.scale, c);
      }
    }
  }

  view_coords seed = project(particles.front(), dimension, options.view);
  const std::int64_t x0 = l.column(seed.u) * l.scale, y0 = l.row(seed.v) * l.scale;
  const std::int64_t arm = std::max<std::int64_t>(2 * l.scale, 4);
  fill(image, x0 - arm, y0, x0 + l.scale + arm, y0 + l.scale, seed_marker);
  fill(image, x0, y0 - arm, x0 + l.scale, y0 + l.scale + arm, seed_marker);
  return image;
}

dla::expected<raster> render_growth(std::span<const point> particles, std::span<const point> sites,
                                    std::span<const double> probability,
                                    const render_options& options) {
  if (particles.empty()) return dla::unexpected(dla::error("cannot draw an empty aggregate"));
  if (options.size < 1)
    return dla::unexpected(
        dla::error("image size must be at least 1 pixel, not " + std::to_string(options.size)));
  if (sites.size() != probability.size())
    return dla::unexpected(dla::error("sites and probabilities differ in number"));
  double low = std::numeric_limits<double>::infinity(), high = 0;
  for (double p : probability) {
    if (!(p >= 0) || !std::isfinite(p))
      return dla::unexpected(dla::error("a probability must be finite and at least 0"));
    if (p > 0) low = std::min(low, p), high = std::max(high, p);
  }
  if (!(high > 0)) return dla::unexpected(dla::error("no site has a positive probability"));

  std::int64_t u_min = std::numeric_limits<std::int64_t>::max(), u_max = -u_min - 1;
  std::int64_t v_min = u_min, v_max = u_max;
  const auto extend = [&](const point& p) {
    u_min = std::min<std::int64_t>(u_min, p.x), u_max = std::max<std::int64_t>(u_max, p.x);
    v_min = std::min<std::int64_t>(v_min, p.y), v_max = std::max<std::int64_t>(v_max, p.y);
  };
  for (const point& p : particles) extend(p);
  for (const point& p : sites) extend(p);
  const layout l = make_layout(u_min, u_max, v_min, v_max, options.size);
  const std::int64_t width = l.grid_w * l.scale, height = l.grid_h * l.scale;
  if (width * height > kMaxPixels)
    return dla::unexpected(dla::error("an image of " + std::to_string(width) + " x " +
                                      std::to_string(height) + " pixels is too large"));

  // Per grid cell: the largest probability of a site in it (0: none), and
  // whether a particle lies in it.
  const std::size_t cells = static_cast<std::size_t>(l.grid_w * l.grid_h);
  std::vector<double> most(cells, 0.0);
  std::vector<bool> particle(cells, false);
  const auto cell_of = [&](const point& p) {
    return static_cast<std::size_t>(l.row(p.y) * l.grid_w + l.column(p.x));
  };
  for (const point& p : particles) particle[cell_of(p)] = true;
  for (std::size_t i = 0; i < sites.size(); ++i) {
    const std::size_t cell = cell_of(sites[i]);
    most[cell] = std::max(most[cell], probability[i]);
  }

  raster image;
  image.width = static_cast<std::uint32_t>(width);
  image.height = static_cast<std::uint32_t>(height);
  const bool white = options.back == background::white;
  image.rgb.assign(static_cast<std::size_t>(image.width) * image.height * 3, white ? 255 : 0);
  const std::uint8_t grey = white ? 160 : 96;
  const double span = std::log10(high) - std::log10(low);
  for (std::int64_t gy = 0; gy < l.grid_h; ++gy) {
    for (std::int64_t gx = 0; gx < l.grid_w; ++gx) {
      const std::size_t cell = static_cast<std::size_t>(gy * l.grid_w + gx);
      rgb c;
      if (most[cell] > 0) {
        const double t = span > 0 ? (std::log10(most[cell]) - std::log10(low)) / span : 1.0;
        c = viridis()[static_cast<std::size_t>(std::clamp(t * 255.0, 0.0, 255.0))];
      } else if (particle[cell]) {
        c = {grey, grey, grey};
      } else {
        continue;
      }
      fill(image, gx * l.scale, gy * l.scale, (gx + 1) * l.scale, (gy + 1) * l.scale, c);
    }
  }
  return image;
}

}  // namespace dla::image
