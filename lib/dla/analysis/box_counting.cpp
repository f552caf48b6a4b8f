// Box counting of an aggregate's particles, and of a stored box-count table.
//
// N(s), the boxes of side s that hold a particle, on grids that tile the cube
// of side E laid over the particles from their lowest corner (E the largest
// extent, in cells or particle diameters): the sides are E / n, so that no box
// of the unshifted grid straddles the cube's far side. n runs over the
// divisors of E when they step by at most kNaturalStep through the fitted
// sides (integer sides, among them every natural scale of a self-similar set
// of ratio 2 or 3 built on E cells), else over a logarithmic grid of
// integers. Each count is the fewest over kOffsets shifts of the grid, the
// shift 0 among them: an estimate of the fewest boxes of side s that cover
// the set.
//
// Each choice was tried on the exact shapes of the tests. Boxes that stick out
// of the bounding box, dropped and the count scaled up, read 2D Cantor dust
// +0.075 and the Vicsek fractal -0.07 (their particles crowd the edge, so the
// dropped boxes are fuller than the average); the mean over shifts instead of
// the fewest read every shape low (the partly filled boxes of each shifted
// grid: carpet -0.07, filled square -0.12); integer sides on a logarithmic
// grid, not divisors, cut a fractal's natural scales at arbitrary phases, and
// its log-periodic steps bend the fit (-0.04 to -0.10); sides that do not
// divide E leave partly filled boxes along the far side (a filled cube of side
// 37 read -0.09).
//
// A particle belongs to the box that holds its centre: on the lattice the
// centre of its cell, off the lattice its real centre. With integer sides and
// shifts that is the box of the unit cell the centre lies in (a cell per
// particle diameter from half a diameter below the lowest centre), so real
// coordinates and lattice sites share the integer count.
//
// A pass (one side, one shift) marks the occupied boxes in a bitmap when the
// boxes number at most 64 per particle, else sorts the particles' box
// indices; either way memory stays linear in the particles.
#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <span>

#include "dla/analysis/dimension.hpp"
#include "dla/analysis/fit.hpp"

namespace dla::analysis {

namespace {

constexpr std::uint64_t kOffsets = 8;
constexpr std::uint64_t kBitsPerParticle = 64;
// The largest step between neighbouring divisors of E, over the fitted sides,
// for which the sides are E's divisors.
constexpr std::uint64_t kNaturalStep = 3;
// The fitted sides run from kSmallestSide (the lattice's own scale stays out)
// to E / kOuterFraction (above it three boxes or fewer span the set).
constexpr double kSmallestSide = 2;
constexpr double kOuterFraction = 3;
// Divisors closer than this factor to the last side kept are left out, so
// that a cluster of them (15, 16, 18, 20) does not outweigh the rest of the
// fit: about ten sides a decade at most, as on the other methods' grids.
constexpr double kThinning = 1.2;
// Cells along an axis above this are too many for 32-bit box indices.
constexpr double kMaxExtent = 2147483648.0;

// Memory the passes reuse: the occupancy bitmap and the per-axis tables of
// box indices.
struct pass_scratch {
  std::vector<std::uint64_t> bits;
  std::array<std::vector<std::uint32_t>, 3> table;
};

// The particles counted from the aggregate's lowest corner: their cells (on
// the lattice read from the sites as they are visited, so that the particles
// are not copied), and off the lattice their centres' coordinates u (from
// half a diameter below the lowest centre, so that the cell is floor(u)); the
// extents in cells, and E, the largest extent (in cells on the lattice, in
// diameters off it).
struct shifted {
  int dim = 2;
  std::size_t count = 0;                            // the particles
  std::span<const point> sites;                     // on the lattice
  std::array<std::int64_t, 3> lowest{0, 0, 0};      // the lowest corner of `sites`
  std::vector<std::array<std::uint32_t, 3>> cells;  // off the lattice only
  std::vector<std::array<double, 3>> centres;       // off the lattice only
  std::array<std::uint64_t, 3> extent{1, 1, 1};
  std::uint64_t cell_extent = 1;  // the largest of `extent`
  double real_extent = 1;         // E
};

shifted shift(const aggregate& a) {
  std::array<std::int64_t, 3> lo{a.points[0].x, a.points[0].y, a.points[0].z}, hi = lo;
  for (const point& p : a.points) {
    const std::array<std::int64_t, 3> c{p.x, p.y, p.z};
    for (int k = 0; k < 3; ++k) {
      lo[k] = std::min(lo[k], c[k]);
      hi[k] = std::max(hi[k], c[k]);
    }
  }
  shifted out;
  out.dim = space::row(a.kind).dim;
  for (int k = 0; k < 3; ++k) out.extent[k] = static_cast<std::uint64_t>(hi[k] - lo[k]) + 1;
  out.count = a.points.size();
  out.sites = a.points;
  out.lowest = lo;
  out.cell_extent = *std::max_element(out.extent.begin(), out.extent.end());
  out.real_extent = static_cast<double>(out.cell_extent);
  return out;
}

dla::expected<shifted> shift(const real_points& pts) {
  std::array<double, 3> lo = pts.p[0], hi = lo;
  for (const auto& q : pts.p) {
    for (int k = 0; k < 3; ++k) {
      if (!std::isfinite(q[k])) {
        return dla::unexpected(dla::error("box-counting: a coordinate is not a finite number"));
      }
      lo[k] = std::min(lo[k], q[k]);
      hi[k] = std::max(hi[k], q[k]);
    }
  }
  shifted out;
  out.dim = pts.dim();
  out.real_extent = 0;
  for (int k = 0; k < 3; ++k) {
    const double cells = std::floor(hi[k] - lo[k] + 0.5) + 1;
    if (!(cells < kMaxExtent)) {
      return dla::unexpected(dla::error(
          "box-counting: the particles spread over more than 2^31 diameters along an axis"));
    }
    out.extent[k] = static_cast<std::uint64_t>(cells);
    out.real_extent = std::max(out.real_extent, hi[k] - lo[k] + 1);
  }
  out.count = pts.p.size();
  out.cells.reserve(pts.p.size());
  out.centres.reserve(pts.p.size());
  for (const auto& q : pts.p) {
    std::array<double, 3> u{0, 0, 0};
    std::array<std::uint32_t, 3> c{0, 0, 0};
    for (int k = 0; k < 3; ++k) {
      u[k] = q[k] - lo[k] + 0.5;
      c[k] = static_cast<std::uint32_t>(std::floor(u[k]));
    }
    out.centres.push_back(u);
    out.cells.push_back(c);
  }
  out.cell_extent = *std::max_element(out.extent.begin(), out.extent.end());
  return out;
}

// Calls visit(c) with each particle's cell c from the lowest corner.
template <typename Visit>
void for_each_cell(const shifted& sh, Visit&& visit) {
  if (!sh.sites.empty()) {
    const std::array<std::int64_t, 3> lo = sh.lowest;
    for (const point& p : sh.sites) {
      visit(std::array<std::uint32_t, 3>{static_cast<std::uint32_t>(p.x - lo[0]),
                                         static_cast<std::uint32_t>(p.y - lo[1]),
                                         static_cast<std::uint32_t>(p.z - lo[2])});
    }
  } else {
    for (const auto& c : sh.cells) visit(c);
  }
}

// The divisors of n, ascending, thinned: one is kept when it is at least
// kThinning times the last one kept.
std::vector<std::uint64_t> thinned_divisors(std::uint64_t n) {
  std::vector<std::uint64_t> low, high;
  for (std::uint64_t d = 1; d * d <= n; ++d) {
    if (n % d == 0) {
      low.push_back(d);
      if (d * d != n) high.push_back(n / d);
    }
  }
  low.insert(low.end(), high.rbegin(), high.rend());
  std::vector<std::uint64_t> out;
  for (std::uint64_t d : low) {
    if (out.empty() || static_cast<double>(d) >= kThinning * static_cast<double>(out.back())) {
      out.push_back(d);
    }
  }
  return out;
}

// Whether E's divisors are the sides: at least kMinFitPoints of them in the
// fitted range, each at most kNaturalStep times the one before.
bool natural_sides(const std::vector<std::uint64_t>& divisors, std::uint64_t e) {
  std::size_t fitted = 0;
  std::uint64_t last = 0;
  for (std::uint64_t d : divisors) {
    if (static_cast<double>(d) < kSmallestSide ||
        static_cast<double>(d) * kOuterFraction > static_cast<double>(e)) {
      continue;
    }
    if (last != 0 && d > kNaturalStep * last) return false;
    last = d;
    ++fitted;
  }
  return fitted >= detail::kMinFitPoints;
}

// One grid: integer side and shifts (box (cell + shift) / side), or real ones
// (box floor((u + shift) / side), u the centre's coordinate).
struct grid {
  bool integer = true;
  std::uint64_t side = 1;
  std::array<std::uint64_t, 3> shift{0, 0, 0};
  double real_side = 1;
  std::array<double, 3> real_shift{0, 0, 0};
};

// The boxes of `g` that hold a particle.
std::uint64_t count_boxes(const shifted& sh, const grid& g, pass_scratch& scratch) {
  // A cell's centre off the lattice is its real one; on the lattice, or with
  // integer sides, the cell decides.
  const bool by_centre = !g.integer && !sh.centres.empty();
  const auto index_of_cell = [&](int k, std::uint64_t c) -> std::uint64_t {
    if (g.integer) return (c + g.shift[k]) / g.side;
    return static_cast<std::uint64_t>(
        std::floor((static_cast<double>(c) + 0.5 + g.real_shift[k]) / g.real_side));
  };
  std::array<std::uint64_t, 3> boxes{1, 1, 1};
  for (int k = 0; k < 3; ++k) {
    // The highest index is that of the farthest particle along the axis.
    boxes[k] =
        by_centre
            ? static_cast<std::uint64_t>(std::floor(
                  (static_cast<double>(sh.extent[k]) + 0.5 + g.real_shift[k]) / g.real_side)) +
                  1
            : index_of_cell(k, sh.extent[k] - 1) + 1;
  }
  // Box indices from a table per axis when the extents are small against the
  // particles (the usual case: a division per cell and axis costs more than
  // the whole rest of a pass), else computed.
  const bool tabled = !by_centre && std::all_of(sh.extent.begin(), sh.extent.end(),
                                                [&](auto e) { return e <= 4 * sh.count + 65536; });
  if (tabled) {
    for (int k = 0; k < 3; ++k) {
      scratch.table[k].resize(sh.extent[k]);
      for (std::uint64_t c = 0; c < sh.extent[k]; ++c) {
        scratch.table[k][c] = static_cast<std::uint32_t>(index_of_cell(k, c));
      }
    }
  }
  const auto for_each_box = [&](auto&& visit) {
    if (tabled) {
      const std::uint32_t *t0 = scratch.table[0].data(), *t1 = scratch.table[1].data(),
                          *t2 = scratch.table[2].data();
      for_each_cell(
          sh, [&](const std::array<std::uint32_t, 3>& c) { visit(t0[c[0]], t1[c[1]], t2[c[2]]); });
    } else if (by_centre) {
      const double inverse = 1 / g.real_side;
      const auto index = [&](int k, double u) {
        // Clamped: the product with the inverse may round past the last box.
        return std::min(static_cast<std::uint64_t>((u + g.real_shift[k]) * inverse), boxes[k] - 1);
      };
      for (const auto& u : sh.centres) visit(index(0, u[0]), index(1, u[1]), index(2, u[2]));
    } else {
      for_each_cell(sh, [&](const std::array<std::uint32_t, 3>& c) {
        visit(index_of_cell(0, c[0]), index_of_cell(1, c[1]), index_of_cell(2, c[2]));
      });
    }
  };
  const std::uint64_t limit = kBitsPerParticle * sh.count + 4096;
  const bool dense = boxes[0] <= limit && boxes[1] <= limit / boxes[0] &&
                     boxes[2] <= limit / (boxes[0] * boxes[1]);
  if (dense) {
    const std::uint64_t total = boxes[0] * boxes[1] * boxes[2];
    std::vector<std::uint64_t>& bits = scratch.bits;
    bits.assign((total + 63) / 64, 0);
    const std::uint64_t row = boxes[0], plane = boxes[0] * boxes[1];
    for_each_box([&](std::uint64_t i0, std::uint64_t i1, std::uint64_t i2) {
      const std::uint64_t i = i0 + row * i1 + plane * i2;
      bits[i >> 6] |= std::uint64_t{1} << (i & 63);
    });
    std::uint64_t occupied = 0;
    for (std::uint64_t word : bits) occupied += static_cast<std::uint64_t>(std::popcount(word));
    return occupied;
  }
  // Sparse: one 64-bit key a box when the boxes number below 2^64 (the usual
  // case, and half the memory), else box indices below 2^32 per axis, two of
  // them sharing a 64-bit key and the third sorting after it.
  if (boxes[1] <= std::numeric_limits<std::uint64_t>::max() / boxes[0] &&
      boxes[2] <= std::numeric_limits<std::uint64_t>::max() / (boxes[0] * boxes[1])) {
    const std::uint64_t row = boxes[0], plane = boxes[0] * boxes[1];
    std::vector<std::uint64_t> keys;
    keys.reserve(sh.count);
    for_each_box([&](std::uint64_t i0, std::uint64_t i1, std::uint64_t i2) {
      keys.push_back(i0 + row * i1 + plane * i2);
    });
    std::sort(keys.begin(), keys.end());
    return static_cast<std::uint64_t>(std::unique(keys.begin(), keys.end()) - keys.begin());
  }
  std::vector<std::pair<std::uint64_t, std::uint64_t>> keys;
  keys.reserve(sh.count);
  for_each_box([&](std::uint64_t i0, std::uint64_t i1, std::uint64_t i2) {
    keys.emplace_back(i0 << 32 | i1, i2);
  });
  std::sort(keys.begin(), keys.end());
  return static_cast<std::uint64_t>(std::unique(keys.begin(), keys.end()) - keys.begin());
}

// The shift of grid j along axis k, as a fraction of a side: j, 3j and 5j
// eighths (mod 8) along the three axes, so that the axes do not move in step.
double shift_fraction(std::uint64_t j, int k) {
  return static_cast<double>((j * (2 * static_cast<std::uint64_t>(k) + 1)) % kOffsets) /
         static_cast<double>(kOffsets);
}

dla::expected<estimate> fit_boxes(const shifted& sh, std::optional<scale_range> range) {
  const std::vector<std::uint64_t> divisors = thinned_divisors(sh.cell_extent);
  const bool natural = natural_sides(divisors, sh.cell_extent);
  std::vector<grid> sides;  // unshifted, by increasing side
  if (natural) {
    for (std::uint64_t d : divisors) sides.push_back({.integer = true, .side = d});
  } else {
    std::vector<double> across = detail::log_grid(1, sh.real_extent, true);
    for (auto n = across.rbegin(); n != across.rend(); ++n) {
      sides.push_back({.integer = false, .real_side = sh.real_extent / *n});
    }
  }
  std::vector<double> scale, counts;
  pass_scratch scratch;
  for (const grid& unshifted : sides) {
    std::uint64_t fewest = std::numeric_limits<std::uint64_t>::max();
    grid last = unshifted;
    for (std::uint64_t j = 0; j < kOffsets; ++j) {
      grid g = unshifted;
      for (int k = 0; k < sh.dim; ++k) {
        if (g.integer) {
          g.shift[k] =
              static_cast<std::uint64_t>(static_cast<double>(g.side) * shift_fraction(j, k));
        } else {
          g.real_shift[k] = g.real_side * shift_fraction(j, k);
        }
      }
      // A small integer side repeats a shift, which is counted once.
      if (j > 0 && g.shift == last.shift && g.real_shift == last.real_shift) continue;
      last = g;
      fewest = std::min(fewest, count_boxes(sh, g, scratch));
    }
    scale.push_back(unshifted.integer ? static_cast<double>(unshifted.side) : unshifted.real_side);
    counts.push_back(static_cast<double>(fewest));
  }
  return detail::fit_and_check(method::box_counting, std::move(scale), std::move(counts),
                               {kSmallestSide, sh.real_extent / kOuterFraction}, range,
                               detail::slope_to_dimension::negated, sh.dim);
}

}  // namespace

dla::expected<estimate> estimate_box_counting(const aggregate& a,
                                              std::optional<scale_range> range) {
  if (auto ok = check_measurable(a); !ok) return dla::unexpected(std::move(ok).error());
  return fit_boxes(shift(a), range);
}

dla::expected<estimate> estimate_box_counting(const real_points& pts,
                                              std::optional<scale_range> range) {
  if (pts.p.size() < 2) {
    return dla::unexpected(dla::error("only one particle: a dimension needs at least two"));
  }
  auto sh = shift(pts);
  if (!sh) return dla::unexpected(std::move(sh).error());
  return fit_boxes(sh.value(), range);
}

dla::expected<estimate> estimate_box_counting(std::span<const box_count_row> table,
                                              std::optional<scale_range> range) {
  std::vector<box_count_row> rows;
  for (const box_count_row& r : table) {
    if (std::isfinite(r.w) && r.w > 0 && r.n_occupied > 0) rows.push_back(r);
  }
  if (rows.empty()) {
    return dla::unexpected(dla::error(
        table.empty() ? "box-counting: the table has no rows"
                      : "box-counting: no row of the table has a positive box size and count"));
  }
  if (std::all_of(rows.begin(), rows.end(),
                  [](const box_count_row& r) { return r.n_occupied == 1; })) {
    return dla::unexpected(
        dla::error("box-counting: every row counts one box, as if all particles lay in one cell"));
  }
  std::sort(rows.begin(), rows.end(), [](const box_count_row& l, const box_count_row& r) {
    return l.w != r.w ? l.w < r.w : l.n_occupied < r.n_occupied;
  });
  // One point per tenth of a decade of w: the mean of log w and of log N of
  // the rows in it.
  std::vector<double> sides, counts;
  long bin = std::numeric_limits<long>::min();
  double sum_w = 0, sum_n = 0, in_bin = 0;
  const auto flush = [&] {
    if (in_bin > 0) {
      sides.push_back(std::pow(10.0, sum_w / in_bin));
      counts.push_back(std::pow(10.0, sum_n / in_bin));
    }
    sum_w = sum_n = in_bin = 0;
  };
  for (const box_count_row& r : rows) {
    const double lw = std::log10(r.w);
    const auto b = static_cast<long>(std::floor(lw * detail::kPerDecade + 1e-9));
    if (b != bin) {
      flush();
      bin = b;
    }
    sum_w += lw;
    sum_n += std::log10(static_cast<double>(r.n_occupied));
    in_bin += 1;
  }
  flush();
  return detail::fit_and_check(method::box_counting, std::move(sides), std::move(counts),
                               {2, rows.back().w / 4}, range, detail::slope_to_dimension::negated,
                               2);
}

}  // namespace dla::analysis
