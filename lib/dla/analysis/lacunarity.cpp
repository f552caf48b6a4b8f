// The gliding box, one box side at a time: the box slides along the last axis
// (y in 2D, z in 3D) while the particle counts of the cells' columns over the
// box's extent along it are kept up to date (a row of cells leaves, one
// enters); the box masses across the other axes then come from prefix sums of
// those column counts. One pass over the region per side, memory for one
// row (2D) or one plane (3D) of cells besides the particles.
#include "dla/analysis/lacunarity.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <string>

#include "dla/analysis/fit.hpp"
#include "dla/analysis/geometry.hpp"

namespace dla::analysis {

namespace {

// The sums over box positions of one side: positions, Σs and Σs².
struct box_sums {
  std::uint64_t boxes = 0, mass = 0;
  long double square = 0;
};

// Cells of the region as offsets from its lowest corner, bucketed by their
// coordinate along the sliding axis: layer_start[t]..layer_start[t + 1] index
// `cross`, the cells' flat index across the other axes.
struct layers {
  std::vector<std::size_t> layer_start;
  std::vector<std::size_t> cross;
};

layers bucket(const aggregate& a, int dim, std::int64_t side,
              const std::array<std::int64_t, 3>& lo) {
  const std::size_t n = a.points.size(), count = static_cast<std::size_t>(side);
  layers out{std::vector<std::size_t>(count + 1, 0), std::vector<std::size_t>(n)};
  const auto offset = [&](const point& p, int axis) {
    const std::int64_t v = axis == 0 ? p.x : axis == 1 ? p.y : p.z;
    return static_cast<std::size_t>(v - lo[axis]);
  };
  const int slide = dim - 1;
  for (const point& p : a.points) ++out.layer_start[offset(p, slide) + 1];
  for (std::size_t t = 0; t < count; ++t) out.layer_start[t + 1] += out.layer_start[t];
  std::vector<std::size_t> fill(out.layer_start.begin(), out.layer_start.end() - 1);
  for (const point& p : a.points) {
    const std::size_t across = dim == 2 ? offset(p, 0) : offset(p, 0) + count * offset(p, 1);
    out.cross[fill[offset(p, slide)]++] = across;
  }
  return out;
}

box_sums glide(const layers& cells, int dim, std::size_t side, std::size_t r) {
  const std::size_t plane = dim == 2 ? side : side * side, places = side - r + 1;
  // column[c]: particles of cross cell c within the box's extent along the
  // sliding axis; prefix: their sums from the region's lowest corner.
  std::vector<std::uint64_t> column(plane, 0),
      prefix(dim == 2 ? side + 1 : (side + 1) * (side + 1));
  const auto add_layer = [&](std::size_t t, bool in) {
    for (std::size_t i = cells.layer_start[t]; i < cells.layer_start[t + 1]; ++i) {
      if (in) {
        ++column[cells.cross[i]];
      } else {
        --column[cells.cross[i]];
      }
    }
  };
  for (std::size_t t = 0; t < r; ++t) add_layer(t, true);
  box_sums out;
  for (std::size_t t = 0; t < places; ++t) {
    if (t > 0) {
      add_layer(t - 1, false);
      add_layer(t + r - 1, true);
    }
    if (dim == 2) {
      prefix[0] = 0;
      for (std::size_t x = 0; x < side; ++x) prefix[x + 1] = prefix[x] + column[x];
      std::uint64_t square = 0;
      for (std::size_t x = 0; x < places; ++x) {
        const std::uint64_t s = prefix[x + r] - prefix[x];
        out.mass += s;
        square += s * s;
      }
      out.square += static_cast<long double>(square);
    } else {
      // prefix[(y) (side + 1) + x]: the columns' sum over [0, x) × [0, y).
      const std::size_t w = side + 1;
      for (std::size_t x = 0; x < w; ++x) prefix[x] = 0;
      for (std::size_t y = 0; y < side; ++y) {
        std::uint64_t row = 0;
        prefix[(y + 1) * w] = 0;
        for (std::size_t x = 0; x < side; ++x) {
          row += column[x + side * y];
          prefix[(y + 1) * w + x + 1] = prefix[y * w + x + 1] + row;
        }
      }
      for (std::size_t y = 0; y < places; ++y) {
        std::uint64_t square = 0;
        for (std::size_t x = 0; x < places; ++x) {
          const std::uint64_t s = prefix[(y + r) * w + x + r] - prefix[y * w + x + r] -
                                  prefix[(y + r) * w + x] + prefix[y * w + x];
          out.mass += s;
          square += s * s;
        }
        out.square += static_cast<long double>(square);
      }
    }
  }
  out.boxes = places;
  for (int a = 1; a < dim; ++a) out.boxes *= places;
  return out;
}

}  // namespace

dla::expected<lacunarity_table> measure_lacunarity(const aggregate& a) {
  if (auto ok = check_measurable(a); !ok) return dla::unexpected(std::move(ok).error());
  const int dim = space::row(a.kind).dim;
  std::array<std::int64_t, 3> lo{a.points[0].x, a.points[0].y, a.points[0].z}, hi = lo;
  for (const point& p : a.points) {
    const std::array<std::int64_t, 3> q{p.x, p.y, p.z};
    for (int k = 0; k < dim; ++k) {
      lo[k] = std::min(lo[k], q[k]);
      hi[k] = std::max(hi[k], q[k]);
    }
  }
  std::int64_t side = 1;
  for (int k = 0; k < dim; ++k) side = std::max(side, hi[k] - lo[k] + 1);
  long double cells = 1;
  for (int k = 0; k < dim; ++k) cells *= static_cast<long double>(side);
  if (cells > static_cast<long double>(kMaxLacunarityCells)) {
    return dla::unexpected(dla::error(
        "lacunarity: the square or cube holding the aggregate has side " + std::to_string(side) +
        ", more than " + detail::show_number(static_cast<double>(kMaxLacunarityCells)) +
        " cells for the gliding box to pass over for each box side"));
  }
  const layers cells_by_layer = bucket(a, dim, side, lo);
  lacunarity_table out{side, {}};
  const double top = std::max(1.0, std::floor(static_cast<double>(side) / 4));
  for (double r : detail::log_grid(1, top, true)) {
    const box_sums s =
        glide(cells_by_layer, dim, static_cast<std::size_t>(side), static_cast<std::size_t>(r));
    const long double mass = static_cast<long double>(s.mass);
    const long double boxes = static_cast<long double>(s.boxes);
    out.rows.push_back(lacunarity_row{r, static_cast<double>(boxes * s.square / (mass * mass)),
                                      static_cast<double>(mass / boxes), s.boxes});
  }
  return out;
}

}  // namespace dla::analysis
