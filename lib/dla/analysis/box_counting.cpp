// Box counting of an aggregate's particles over integer box sides on a
// logarithmic grid and several grid offsets, and of a stored box-count table.
//
// A pass (one side, one offset) marks the occupied boxes in a bitmap when the
// boxes number at most 64 per particle, else sorts the particles' box indices;
// either way memory stays linear in the particles.
#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>

#include "dla/analysis/dimension.hpp"
#include "dla/analysis/fit.hpp"

namespace dla::analysis {

namespace {

constexpr std::uint64_t kOffsets = 4;
constexpr std::uint64_t kBitsPerParticle = 64;

// Marks a tabled box index outside the inside boxes; tabled indices stay
// below 2^31.
constexpr std::uint32_t kOutside = std::uint32_t{1} << 31;

// Memory the passes reuse: the occupancy bitmap and the per-axis tables of
// box indices.
struct pass_scratch {
  std::vector<std::uint64_t> bits;
  std::array<std::vector<std::uint32_t>, 3> table;
};

// The particles relative to the aggregate's lowest corner, and the extents.
struct shifted {
  int dim = 2;
  std::vector<std::array<std::uint32_t, 3>> cells;
  std::array<std::uint64_t, 3> extent{1, 1, 1};  // cells along each axis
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
  out.cells.reserve(a.points.size());
  for (const point& p : a.points) {
    out.cells.push_back({static_cast<std::uint32_t>(p.x - lo[0]),
                         static_cast<std::uint32_t>(p.y - lo[1]),
                         static_cast<std::uint32_t>(p.z - lo[2])});
  }
  return out;
}

// The box count of one grid: side `side`, moved by `offset` cells along every
// axis longer than a side, so that cell c lies in box (c + offset) / side.
// Boxes that stick out of the aggregate's bounding box are left out and the
// count of the boxes inside is scaled up by the ratio of the bounding box's
// extent to theirs, E / (inside * side) per axis: that removes the bias of the partly
// filled boxes along the edge, which otherwise flattens the curve long before
// the outer scale (a filled square would read 1.9). An axis no longer than a
// side fits in one box anchored at its lowest cell. Empty when the grid has no
// box inside along some axis.
std::optional<double> count_boxes(const shifted& sh, std::uint64_t side, std::uint64_t offset,
                                  pass_scratch& scratch) {
  std::array<std::uint64_t, 3> shift{0, 0, 0}, first{0, 0, 0}, inside{1, 1, 1};
  double scale_up = 1;
  for (int k = 0; k < sh.dim; ++k) {
    if (sh.extent[k] <= side) continue;
    shift[k] = offset;
    first[k] = offset > 0 ? 1 : 0;
    const std::uint64_t past = (sh.extent[k] + offset) / side;  // one past the last inside
    if (past <= first[k]) return std::nullopt;
    inside[k] = past - first[k];
    scale_up *= static_cast<double>(sh.extent[k]) / static_cast<double>(side) /
                static_cast<double>(inside[k]);
  }
  // Box index along each axis relative to the first inside box, out of range
  // (at least `inside`) for boxes outside. From a table per axis when the
  // extents are small against the particles (the usual case: a division per
  // cell and axis costs more than the whole rest of a pass), else computed.
  const bool tabled = std::all_of(sh.extent.begin(), sh.extent.end(), [&](std::uint64_t e) {
    return e <= 4 * sh.cells.size() + 65536 && e < kOutside;
  });
  if (tabled) {
    for (int k = 0; k < 3; ++k) {
      scratch.table[k].resize(sh.extent[k]);
      for (std::uint64_t c = 0; c < sh.extent[k]; ++c) {
        const std::uint64_t i = (c + shift[k]) / side - first[k];
        scratch.table[k][c] = i < inside[k] ? static_cast<std::uint32_t>(i) : kOutside;
      }
    }
  }
  const auto for_each_box = [&](auto&& visit) {
    if (tabled) {
      const std::uint32_t *t0 = scratch.table[0].data(), *t1 = scratch.table[1].data(),
                          *t2 = scratch.table[2].data();
      for (const auto& c : sh.cells) {
        const std::uint32_t i0 = t0[c[0]], i1 = t1[c[1]], i2 = t2[c[2]];
        if (((i0 | i1 | i2) & kOutside) == 0) visit(i0, i1, i2);
      }
    } else {
      for (const auto& c : sh.cells) {
        const std::uint64_t i0 = (c[0] + shift[0]) / side - first[0],
                            i1 = (c[1] + shift[1]) / side - first[1],
                            i2 = (c[2] + shift[2]) / side - first[2];
        if (i0 < inside[0] && i1 < inside[1] && i2 < inside[2]) visit(i0, i1, i2);
      }
    }
  };
  const std::uint64_t limit = kBitsPerParticle * sh.cells.size() + 4096;
  const bool dense = inside[0] <= limit && inside[1] <= limit / inside[0] &&
                     inside[2] <= limit / (inside[0] * inside[1]);
  std::uint64_t occupied = 0;
  if (dense) {
    const std::uint64_t total = inside[0] * inside[1] * inside[2];
    std::vector<std::uint64_t>& bits = scratch.bits;
    bits.assign((total + 63) / 64, 0);
    const std::uint64_t row = inside[0], plane = inside[0] * inside[1];
    for_each_box([&](std::uint64_t i0, std::uint64_t i1, std::uint64_t i2) {
      const std::uint64_t i = i0 + row * i1 + plane * i2;
      bits[i >> 6] |= std::uint64_t{1} << (i & 63);
    });
    for (std::uint64_t word : bits) occupied += static_cast<std::uint64_t>(std::popcount(word));
  } else {
    // Sparse: box indices below 2^32 per axis; two of them share a 64-bit key
    // and the third sorts after it.
    std::vector<std::pair<std::uint64_t, std::uint64_t>> keys;
    keys.reserve(sh.cells.size());
    for_each_box([&](std::uint64_t i0, std::uint64_t i1, std::uint64_t i2) {
      keys.emplace_back(i0 << 32 | i1, i2);
    });
    std::sort(keys.begin(), keys.end());
    occupied = static_cast<std::uint64_t>(std::unique(keys.begin(), keys.end()) - keys.begin());
  }
  return static_cast<double>(occupied) * scale_up;
}

}  // namespace

dla::expected<estimate> estimate_box_counting(const aggregate& a,
                                              std::optional<scale_range> range) {
  if (auto ok = check_measurable(a); !ok) return dla::unexpected(std::move(ok).error());
  const shifted sh = shift(a);
  const std::uint64_t largest = *std::max_element(sh.extent.begin(), sh.extent.end());
  std::vector<double> sides = detail::log_grid(1, static_cast<double>(largest), true);
  std::vector<double> counts(sides.size());
  pass_scratch scratch;
  for (std::size_t k = 0; k < sides.size(); ++k) {
    const auto side = static_cast<std::uint64_t>(sides[k]);
    double sum = 0;
    std::uint64_t grids = 0, last = std::numeric_limits<std::uint64_t>::max();
    for (std::uint64_t j = 0; j < kOffsets; ++j) {
      // Offsets j * side / 4; small sides repeat an offset, which is counted
      // once.
      const std::uint64_t offset = j * side / kOffsets;
      if (offset == last) continue;
      last = offset;
      if (const auto n = count_boxes(sh, side, offset, scratch)) {
        sum += *n;
        ++grids;
      }
    }
    // Offset 0 always has a box inside.
    counts[k] = sum / static_cast<double>(grids);
  }
  return detail::fit_and_check(method::box_counting, std::move(sides), std::move(counts),
                               {2, static_cast<double>(largest) / 4}, range,
                               detail::slope_to_dimension::negated, space::row(a.kind).dim);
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
