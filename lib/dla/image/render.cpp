// The raster: the picture's size from the extent, then either the planar
// cells (crisp blocks or area-weighted) or the z-buffered spheres, then the
// seed and the legend.
#include "dla/image/render.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>
#include <string>
#include <utility>

#include "dla/image/colour.hpp"
#include "dla/image/legend.hpp"

namespace dla::image {
namespace {

// 16384 x 16384: a 768 MB raster, far beyond any screen or print.
constexpr std::int64_t kMaxPixels = std::int64_t{1} << 28;
// Marks a grid cell without a particle. `render` refuses inputs of this many particles or more, so
// no join index can equal it.
constexpr std::uint32_t kEmpty = std::numeric_limits<std::uint32_t>::max();

dla::unexpected<dla::error> refused(const std::string& why) {
  return dla::unexpected(dla::error(why));
}

dla::expected<void> check_common(std::size_t count, const render_options& options) {
  if (count == 0) return refused("cannot draw an empty aggregate");
  if (count >= kEmpty - 1) return refused("cannot draw more than 4294967293 particles");
  if (options.size < 1)
    return refused("image size must be at least 1 pixel, not " + std::to_string(options.size));
  return {};
}

// The short side of a picture whose long side of `extent` units is `size`
// pixels: round(short_extent * size / extent), at least 1.
template <class T>
std::int64_t short_side(T short_extent, T extent, std::int64_t size) {
  const double exact =
      static_cast<double>(short_extent) * static_cast<double>(size) / static_cast<double>(extent);
  return std::max<std::int64_t>(1, std::llround(exact));
}

dla::expected<raster> blank(std::int64_t width, std::int64_t height, background back) {
  if (width * height > kMaxPixels)
    return refused("an image of " + std::to_string(width) + " x " + std::to_string(height) +
                   " pixels is too large");
  raster image;
  image.width = static_cast<std::uint32_t>(width);
  image.height = static_cast<std::uint32_t>(height);
  image.rgb.assign(static_cast<std::size_t>(width * height) * 3,
                   back == background::white ? 255 : 0);
  return image;
}

// Paints the half-open rectangle [x0, x1) x [y0, y1). Clipping comes first, so callers may pass
// corners outside the image, as the seed's arms do near an edge; a rectangle wholly outside paints
// nothing.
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

// ---- planar aggregates -------------------------------------------------

// Along an axis of `limit` pixels at s < 1 pixels per cell: the pixels that
// cell c, [c s, (c + 1) s), meets (at most two; pixel[1] = -1 when one) and
// the length it shares with each.
struct span {
  std::int64_t pixel[2];
  double share[2];
};

span span_of(double s, std::int64_t c, std::int64_t limit) {
  const double lo = static_cast<double>(c) * s, hi = static_cast<double>(c + 1) * s;
  span out;
  out.pixel[0] = std::min<std::int64_t>(static_cast<std::int64_t>(lo), limit - 1);
  const double edge = static_cast<double>(out.pixel[0] + 1);
  if (hi > edge && out.pixel[0] + 1 < limit) {
    out.pixel[1] = out.pixel[0] + 1;
    out.share[0] = edge - lo, out.share[1] = hi - edge;
  } else {
    out.pixel[1] = -1;
    // A cell past the last pixel (a short side rounded down) shares nothing.
    out.share[0] = std::max(0.0, std::min(hi, edge) - lo), out.share[1] = 0;
  }
  return out;
}

// The spans of cells 0 .. cells - 1, worked out once per axis.
std::vector<span> span_table(double s, std::int64_t cells, std::int64_t limit) {
  std::vector<span> out(static_cast<std::size_t>(cells));
  for (std::int64_t c = 0; c < cells; ++c) out[static_cast<std::size_t>(c)] = span_of(s, c, limit);
  return out;
}

// order_colour for the orders 0, 1, 2, ... in turn, without a division per
// particle: the viridis entry steps on where the next one begins.
struct order_colours {
  std::uint64_t count, entry = 0, next;
  std::span<const rgb, 256> table = viridis();

  explicit order_colours(std::uint64_t n) : count(n), next(first(1)) {}
  // The first order of entry e: ceil(e (count - 1) / 255).
  std::uint64_t first(std::uint64_t e) const {
    return count <= 1 ? std::numeric_limits<std::uint64_t>::max() : (e * (count - 1) + 254) / 255;
  }
  rgb operator()(std::uint64_t order) {
    while (order >= next) next = first(++entry + 1);
    return table[entry];
  }
};

// The byte std::clamp(std::lround(v), 0, 255) gives, without the library
// call: v - trunc(v) is exact, and halves round away from zero.
std::uint8_t round_to_byte(double v) {
  if (!(v > 0)) return 0;
  if (v >= 255) return 255;
  const auto whole = static_cast<std::int64_t>(v);
  return static_cast<std::uint8_t>(whole + (v - static_cast<double>(whole) >= 0.5 ? 1 : 0));
}

// Cells smaller than a pixel (s < 1), each pixel the sum of its cells'
// colours weighted by the area they share with it, the uncovered rest
// background. Particles come in join order, scattered over the picture, so
// summing them straight into a per-pixel table would miss the cache on
// nearly every particle. Instead they are first sorted, stably, into bands
// of rows whose sums stay in cache (a particle meeting two bands goes into
// both), and each band is summed and written in turn. Every pixel still adds
// its cells in join order, so the sums are the same to the last bit.
//
// `xs(c)` and `ys(c)` are the spans of column and row c.
template <class Columns, class Rows>
void area_weighted(raster& image, std::span<const point> particles, std::int64_t x_min,
                   std::int64_t y_max, const Columns& xs, const Rows& ys, double back) {
  struct weighted {
    double r = 0, g = 0, b = 0, covered = 0;
  };
  // A particle as its band needs it: its cell and its colour.
  struct placed {
    std::uint32_t x, y;
    rgb c;
  };
  const std::int64_t width = image.width, height = image.height;
  constexpr std::int64_t kBandBytes = 256 * 1024;
  const std::int64_t rows = std::clamp<std::int64_t>(
      kBandBytes / (width * static_cast<std::int64_t>(sizeof(weighted))), 1, height);
  const std::size_t bands = static_cast<std::size_t>((height + rows - 1) / rows);
  // The first and last band of the rows a particle's cell meets.
  auto bands_of = [&](const point& p) {
    const span& y = ys(y_max - p.y);
    return std::pair{static_cast<std::size_t>(y.pixel[0] / rows),
                     static_cast<std::size_t>((y.pixel[1] < 0 ? y.pixel[0] : y.pixel[1]) / rows)};
  };
  std::vector<std::size_t> start(bands + 1, 0);
  for (const point& p : particles) {
    const auto [first, last] = bands_of(p);
    ++start[first + 1];
    if (last != first) ++start[last + 1];
  }
  for (std::size_t k = 0; k < bands; ++k) start[k + 1] += start[k];
  std::vector<placed> sorted(start[bands]);
  std::vector<std::size_t> at(start.begin(), start.end() - 1);
  order_colours colour(particles.size());
  for (std::size_t i = 0; i < particles.size(); ++i) {
    const point& p = particles[i];
    const placed cell{static_cast<std::uint32_t>(p.x - x_min),
                      static_cast<std::uint32_t>(y_max - p.y), colour(i)};
    const auto [first, last] = bands_of(p);
    sorted[at[first]++] = cell;
    if (last != first) sorted[at[last]++] = cell;
  }

  std::vector<weighted> sum(static_cast<std::size_t>(rows * width));
  for (std::size_t k = 0; k < bands; ++k) {
    const std::int64_t top = static_cast<std::int64_t>(k) * rows;
    const std::int64_t bottom = std::min(top + rows, height);
    std::fill(sum.begin(), sum.end(), weighted{});
    for (std::size_t e = start[k]; e < start[k + 1]; ++e) {
      const placed& cell = sorted[e];
      const span &x = xs(cell.x), &y = ys(cell.y);
      const rgb c = cell.c;
      for (int a = 0; a < 2; ++a) {
        if (y.pixel[a] < top || y.pixel[a] >= bottom) continue;
        for (int b = 0; b < 2; ++b) {
          if (x.pixel[b] < 0) continue;
          const double area = x.share[b] * y.share[a];
          weighted& w = sum[static_cast<std::size_t>((y.pixel[a] - top) * width + x.pixel[b])];
          w.covered += area;
          w.r += c.r * area, w.g += c.g * area, w.b += c.b * area;
        }
      }
    }
    std::uint8_t* out = image.rgb.data() + static_cast<std::size_t>(top * width) * 3;
    for (std::size_t i = 0; i < static_cast<std::size_t>((bottom - top) * width); ++i) {
      const weighted& w = sum[i];
      const double rest = back * (1.0 - std::min(w.covered, 1.0));
      out[i * 3] = round_to_byte(w.r + rest);
      out[i * 3 + 1] = round_to_byte(w.g + rest);
      out[i * 3 + 2] = round_to_byte(w.b + rest);
    }
  }
}

dla::expected<raster> render_planar(std::span<const point> particles,
                                    const render_options& options) {
  std::int64_t x_min = std::numeric_limits<std::int64_t>::max(), x_max = -x_min - 1;
  std::int64_t y_min = x_min, y_max = x_max;
  for (const point& p : particles) {
    x_min = std::min<std::int64_t>(x_min, p.x), x_max = std::max<std::int64_t>(x_max, p.x);
    y_min = std::min<std::int64_t>(y_min, p.y), y_max = std::max<std::int64_t>(y_max, p.y);
  }
  const std::int64_t ew = x_max - x_min + 1, eh = y_max - y_min + 1;
  const std::int64_t extent = std::max(ew, eh), size = options.size;
  const std::int64_t width = ew == extent ? size : short_side(ew, extent, size);
  const std::int64_t height = eh == extent ? size : short_side(eh, extent, size);
  auto made = blank(width, height, options.back);
  if (!made) return made;
  raster& image = *made;
  const std::uint64_t count = particles.size();

  // The seed's cell in pixels: [x0, x1) x [y0, y1).
  std::int64_t sx0, sx1, sy0, sy1;
  const point& seed = particles.front();
  if (extent <= size) {
    // Crisp blocks: the cell of each pixel, through a grid of the colour of
    // the first particle in each cell (its viridis entry + 1, 0 for none).
    // Entries never decrease with the order, so the first particle's is the
    // smallest: a cell keeps the first one written.
    std::vector<std::uint16_t> shown(static_cast<std::size_t>(ew * eh), 0);
    order_colours colour(count);
    for (std::size_t i = 0; i < particles.size(); ++i) {
      const std::size_t cell =
          static_cast<std::size_t>((y_max - particles[i].y) * ew + (particles[i].x - x_min));
      colour(i);
      if (shown[cell] == 0) shown[cell] = static_cast<std::uint16_t>(colour.entry + 1);
    }
    std::vector<std::size_t> column(static_cast<std::size_t>(width));
    for (std::int64_t px = 0; px < width; ++px)
      column[static_cast<std::size_t>(px)] = static_cast<std::size_t>(px * extent / size);
    const std::span<const rgb, 256> table = viridis();
    for (std::int64_t py = 0; py < height; ++py) {
      const std::uint16_t* row = shown.data() + static_cast<std::size_t>(py * extent / size * ew);
      std::uint8_t* out = image.rgb.data() + static_cast<std::size_t>(py * width) * 3;
      for (std::size_t px = 0; px < column.size(); ++px) {
        const std::uint16_t entry = row[column[px]];
        if (entry == 0) continue;
        const rgb c = table[entry - 1];
        out[px * 3] = c.r, out[px * 3 + 1] = c.g, out[px * 3 + 2] = c.b;
      }
    }
    // First pixel of a cell c: ceil(c * size / extent).
    auto first = [&](std::int64_t c) { return (c * size + extent - 1) / extent; };
    sx0 = first(seed.x - x_min), sx1 = first(seed.x - x_min + 1);
    sy0 = first(y_max - seed.y), sy1 = first(y_max - seed.y + 1);
  } else {
    const double s = static_cast<double>(size) / static_cast<double>(extent);
    const double back = options.back == background::white ? 255 : 0;
    // A table per axis, unless an axis has so many cells (a few particles far
    // apart) that its table would outweigh the picture.
    constexpr std::int64_t kTableCells = std::int64_t{1} << 20;
    if (ew <= kTableCells && eh <= kTableCells) {
      const std::vector<span> xs = span_table(s, ew, width), ys = span_table(s, eh, height);
      area_weighted(
          image, particles, x_min, y_max,
          [x = xs.data()](std::int64_t c) -> const span& { return x[c]; },
          [y = ys.data()](std::int64_t c) -> const span& { return y[c]; }, back);
    } else {
      area_weighted(
          image, particles, x_min, y_max, [&](std::int64_t c) { return span_of(s, c, width); },
          [&](std::int64_t c) { return span_of(s, c, height); }, back);
    }
    sx0 = static_cast<std::int64_t>(static_cast<double>(seed.x - x_min) * s), sx1 = sx0 + 1;
    sy0 = static_cast<std::int64_t>(static_cast<double>(y_max - seed.y) * s), sy1 = sy0 + 1;
  }
  const std::int64_t cell = std::max<std::int64_t>(sx1 - sx0, 1);
  const std::int64_t arm = std::max<std::int64_t>(2 * cell, 4);
  fill(image, sx0 - arm, sy0, sx1 + arm, sy1, seed_marker);
  fill(image, sx0, sy0 - arm, sx1, sy1 + arm, seed_marker);
  return made;
}

// ---- spheres in space --------------------------------------------------

struct basis {
  std::array<double, 3> u, v, w;
};

basis basis_of(const render_options& options) {
  if (options.angles) {
    const double a = options.angles->azimuth * std::numbers::pi / 180;
    const double e = options.angles->elevation * std::numbers::pi / 180;
    basis b;
    b.w = {std::cos(e) * std::cos(a), std::cos(e) * std::sin(a), std::sin(e)};
    b.u = {-std::sin(a), std::cos(a), 0};
    b.v = {b.w[1] * b.u[2] - b.w[2] * b.u[1], b.w[2] * b.u[0] - b.w[0] * b.u[2],
           b.w[0] * b.u[1] - b.w[1] * b.u[0]};
    return b;
  }
  switch (options.view) {
    case axis::x:
      return {{0, 1, 0}, {0, 0, 1}, {1, 0, 0}};
    case axis::y:
      return {{0, 0, 1}, {1, 0, 0}, {0, 1, 0}};
    case axis::z:
      break;
  }
  return {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
}

double dot(const std::array<double, 3>& a, const std::array<double, 3>& b) {
  return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}

constexpr std::uint32_t kSeedSphere = kEmpty - 1;

// Spheres of `diameter` at `centres`, sphere i in `colour(i)`, and with
// `seed` the seed's red sphere over the first.
template <typename Colour>
dla::expected<raster> draw_spheres(std::span<const std::array<double, 3>> centres, double diameter,
                                   const render_options& options, Colour colour, bool seed) {
  if (auto ok = check_common(centres.size(), options); !ok) return dla::unexpected(ok.error());
  if (!(diameter > 0) || !std::isfinite(diameter))
    return refused("the sphere diameter must be positive and finite");
  const basis b = basis_of(options);
  const double inf = std::numeric_limits<double>::infinity();
  double u_min = inf, u_max = -inf, v_min = inf, v_max = -inf, w_min = inf, w_max = -inf;
  std::vector<std::array<double, 3>> seen(centres.size());
  for (std::size_t i = 0; i < centres.size(); ++i) {
    const auto& c = centres[i];
    if (!std::isfinite(c[0]) || !std::isfinite(c[1]) || !std::isfinite(c[2]))
      return refused("a particle has a coordinate that is not finite");
    seen[i] = {dot(c, b.u), dot(c, b.v), dot(c, b.w)};
    u_min = std::min(u_min, seen[i][0]), u_max = std::max(u_max, seen[i][0]);
    v_min = std::min(v_min, seen[i][1]), v_max = std::max(v_max, seen[i][1]);
    w_min = std::min(w_min, seen[i][2]), w_max = std::max(w_max, seen[i][2]);
  }
  const double eu = u_max - u_min + diameter, ev = v_max - v_min + diameter;
  const double extent = std::max(eu, ev);
  if (!std::isfinite(extent)) return refused("the particles lie too far apart to be drawn");
  const std::int64_t size = options.size;
  const std::int64_t width = eu >= ev ? size : short_side(eu, extent, size);
  const std::int64_t height = ev >= eu ? size : short_side(ev, extent, size);
  auto made = blank(width, height, options.back);
  if (!made) return made;
  raster& image = *made;

  // Spheres under a pixel across are drawn finer and averaged down, as long
  // as the finer raster stays within 64 M pixels.
  const double radius = diameter / 2;
  const double scale = static_cast<double>(size) / extent;
  std::int64_t k = radius * scale >= 1 ? 1 : radius * scale >= 0.5 ? 2 : 3;
  while (k > 1 && width * height * k * k > (std::int64_t{1} << 26)) --k;
  const std::int64_t fw = width * k, fh = height * k;
  const double fs = scale * static_cast<double>(k);
  std::vector<float> depth(static_cast<std::size_t>(fw * fh), -std::numeric_limits<float>::max());
  std::vector<std::uint32_t> shown(depth.size(), kEmpty);
  std::vector<std::uint8_t> light(depth.size(), 0);

  // Light from the upper left front, in view coordinates.
  const double l_norm = std::sqrt(0.45 * 0.45 + 0.55 * 0.55 + 0.7 * 0.7);
  const double lx = -0.45 / l_norm, ly = 0.55 / l_norm, lz = 0.7 / l_norm;
  std::vector<double> column(static_cast<std::size_t>(fw));
  auto draw = [&](const std::array<double, 3>& at, double r, std::uint32_t id) {
    const double cx = (at[0] - u_min + radius) * fs, cy = (v_max + radius - at[1]) * fs;
    // Never thinner than the pixel holding its centre: a disc of 0.71 pixels
    // always covers the nearest pixel centre.
    const double rp = std::max(r * fs, 0.71);
    const std::int64_t x0 = std::max<std::int64_t>(0, static_cast<std::int64_t>(cx - rp));
    const std::int64_t x1 = std::min<std::int64_t>(fw - 1, static_cast<std::int64_t>(cx + rp));
    const std::int64_t y0 = std::max<std::int64_t>(0, static_cast<std::int64_t>(cy - rp));
    const std::int64_t y1 = std::min<std::int64_t>(fh - 1, static_cast<std::int64_t>(cy + rp));
    // No point of the sphere lies nearer than its front: where the z-buffer
    // already holds that depth, the sphere is hidden and needs no root.
    const float front = static_cast<float>(at[2] + r);
    // The columns' offsets are the same on every row: divided out once.
    for (std::int64_t px = x0; px <= x1; ++px)
      column[static_cast<std::size_t>(px)] = (static_cast<double>(px) + 0.5 - cx) / rp;
    for (std::int64_t py = y0; py <= y1; ++py) {
      const double dy = (static_cast<double>(py) + 0.5 - cy) / rp;
      for (std::int64_t px = x0; px <= x1; ++px) {
        const double dx = column[static_cast<std::size_t>(px)];
        const double r2 = dx * dx + dy * dy;
        if (r2 > 1) continue;
        const std::size_t cell = static_cast<std::size_t>(py * fw + px);
        if (front <= depth[cell]) continue;
        const double nz = std::sqrt(1 - r2);
        const float d = static_cast<float>(at[2] + nz * r);
        if (d <= depth[cell]) continue;
        depth[cell] = d;
        shown[cell] = id;
        const double lambert = std::max(0.0, dx * lx - dy * ly + nz * lz);
        light[cell] = round_to_byte((0.3 + 0.7 * lambert) * 255);
      }
    }
  };
  for (std::size_t i = 0; i < seen.size(); ++i)
    draw(seen[i], radius, static_cast<std::uint32_t>(i));
  if (seed) draw(seen.front(), radius * 1.8, kSeedSphere);

  const bool white = options.back == background::white;
  const double back = white ? 255 : 0, haze = white ? 200 : 80;
  const double near = w_max + radius, span = near - w_min;
  for (std::int64_t y = 0; y < height; ++y) {
    for (std::int64_t x = 0; x < width; ++x) {
      double sum[3] = {0, 0, 0};
      for (std::int64_t sy = y * k; sy < (y + 1) * k; ++sy) {
        for (std::int64_t sx = x * k; sx < (x + 1) * k; ++sx) {
          const std::size_t cell = static_cast<std::size_t>(sy * fw + sx);
          if (shown[cell] == kEmpty) {
            for (double& s : sum) s += back;
            continue;
          }
          const rgb c = shown[cell] == kSeedSphere ? seed_marker : colour(shown[cell]);
          const double lit = light[cell] / 255.0;
          const double t = span > 0 ? 0.45 * (near - depth[cell]) / span : 0.0;
          const double channel[3] = {double(c.r), double(c.g), double(c.b)};
          for (int q = 0; q < 3; ++q) {
            sum[q] += std::min(255.0, channel[q] * lit) * (1 - t) + haze * t;
          }
        }
      }
      std::uint8_t* out = image.rgb.data() + static_cast<std::size_t>(y * width + x) * 3;
      for (int q = 0; q < 3; ++q) {
        out[q] = round_to_byte(sum[q] / static_cast<double>(k * k));
      }
    }
  }
  if (options.legend) draw_legend(image, extent, options.back);
  return made;
}

// The range of the positive probabilities, or why they cannot be drawn.
struct probability_scale {
  double log_low = 0, span = 0;

  rgb colour(double p) const {
    const double t = span > 0 ? (std::log10(p) - log_low) / span : 1.0;
    return viridis()[static_cast<std::size_t>(std::clamp(t * 255.0, 0.0, 255.0))];
  }
};

dla::expected<probability_scale> scale_of(std::span<const double> probability) {
  double low = std::numeric_limits<double>::infinity(), high = 0;
  for (double p : probability) {
    if (!(p >= 0) || !std::isfinite(p))
      return refused("a probability must be finite and at least 0");
    if (p > 0) low = std::min(low, p), high = std::max(high, p);
  }
  if (!(high > 0)) return refused("no site has a positive probability");
  return probability_scale{std::log10(low), std::log10(high) - std::log10(low)};
}

}  // namespace

dla::expected<raster> render_spheres(std::span<const std::array<double, 3>> centres,
                                     double diameter, const render_options& options) {
  const std::uint64_t count = centres.size();
  return draw_spheres(
      centres, diameter, options, [&](std::uint32_t i) { return order_colour(i, count); }, true);
}

dla::expected<raster> render_growth_spheres(std::span<const std::array<double, 3>> centres,
                                            double diameter, std::span<const double> probability,
                                            const render_options& options) {
  if (centres.size() != probability.size())
    return refused("spheres and probabilities differ in number");
  auto scale = scale_of(probability);
  if (!scale) return dla::unexpected(std::move(scale).error());
  const std::uint8_t grey = options.back == background::white ? 160 : 96;
  render_options plain = options;
  plain.legend = false;
  return draw_spheres(
      centres, diameter, plain,
      [&](std::uint32_t i) {
        return probability[i] > 0 ? scale->colour(probability[i]) : rgb{grey, grey, grey};
      },
      false);
}

dla::expected<raster> render(std::span<const point> particles, space::kind kind,
                             const render_options& options) {
  if (auto ok = check_common(particles.size(), options); !ok) return dla::unexpected(ok.error());
  // Sites with a third coordinate are drawn as the spheres of a solid.
  if (space::row(kind).solid) {
    std::vector<std::array<double, 3>> centres;
    centres.reserve(particles.size());
    for (const point& p : particles) centres.push_back({double(p.x), double(p.y), double(p.z)});
    return render_spheres(centres, 1.0, options);
  }
  auto picture = render_planar(particles, options);
  if (picture && options.legend) {
    std::int64_t x_min = particles.front().x, x_max = x_min, y_min = particles.front().y,
                 y_max = y_min;
    for (const point& p : particles) {
      x_min = std::min<std::int64_t>(x_min, p.x), x_max = std::max<std::int64_t>(x_max, p.x);
      y_min = std::min<std::int64_t>(y_min, p.y), y_max = std::max<std::int64_t>(y_max, p.y);
    }
    draw_legend(*picture, static_cast<double>(std::max(x_max - x_min, y_max - y_min) + 1),
                options.back);
  }
  return picture;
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
  auto scale = scale_of(probability);
  if (!scale) return dla::unexpected(std::move(scale).error());

  std::int64_t u_min = std::numeric_limits<std::int64_t>::max(), u_max = -u_min - 1;
  std::int64_t v_min = u_min, v_max = u_max;
  const auto extend = [&](const point& p) {
    u_min = std::min<std::int64_t>(u_min, p.x), u_max = std::max<std::int64_t>(u_max, p.x);
    v_min = std::min<std::int64_t>(v_min, p.y), v_max = std::max<std::int64_t>(v_max, p.y);
  };
  for (const point& p : particles) extend(p);
  for (const point& p : sites) extend(p);
  const std::int64_t ew = u_max - u_min + 1, eh = v_max - v_min + 1;
  const std::int64_t extent = std::max(ew, eh), size = options.size;
  const std::int64_t width = ew == extent ? size : short_side(ew, extent, size);
  const std::int64_t height = eh == extent ? size : short_side(eh, extent, size);
  auto made = blank(width, height, options.back);
  if (!made) return made;
  raster& image = *made;

  // Per cell (crisp blocks) or per pixel (cells smaller than a pixel): the
  // largest probability of a site in it (0: none), and whether a particle
  // lies in it.
  const bool blocks = extent <= size;
  const std::int64_t grid_w = blocks ? ew : width, grid_h = blocks ? eh : height;
  const std::size_t cells = static_cast<std::size_t>(grid_w * grid_h);
  std::vector<double> most(cells, 0.0);
  std::vector<bool> particle(cells, false);
  const auto cell_of = [&](const point& p) {
    std::int64_t gx = p.x - u_min, gy = v_max - p.y;
    if (!blocks) gx = gx * size / extent, gy = gy * size / extent;
    return static_cast<std::size_t>(gy * grid_w + gx);
  };
  for (const point& p : particles) particle[cell_of(p)] = true;
  for (std::size_t i = 0; i < sites.size(); ++i) {
    const std::size_t cell = cell_of(sites[i]);
    most[cell] = std::max(most[cell], probability[i]);
  }

  const bool white = options.back == background::white;
  const std::uint8_t grey = white ? 160 : 96;
  for (std::int64_t py = 0; py < height; ++py) {
    for (std::int64_t px = 0; px < width; ++px) {
      const std::int64_t gx = blocks ? px * extent / size : px;
      const std::int64_t gy = blocks ? py * extent / size : py;
      const std::size_t cell = static_cast<std::size_t>(gy * grid_w + gx);
      rgb c;
      if (most[cell] > 0) {
        c = scale->colour(most[cell]);
      } else if (particle[cell]) {
        c = {grey, grey, grey};
      } else {
        continue;
      }
      std::uint8_t* out = image.rgb.data() + static_cast<std::size_t>(py * width + px) * 3;
      out[0] = c.r, out[1] = c.g, out[2] = c.b;
    }
  }
  return made;
}

}  // namespace dla::image
