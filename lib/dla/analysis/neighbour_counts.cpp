// The cell grid behind the neighbour counts, and the draw of random centres.
#include "dla/analysis/neighbour_counts.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

#include <gsl/gsl_statistics_double.h>

#include "dla/analysis/fit.hpp"
#include "dla/random/random_source.hpp"

namespace dla::analysis::detail {

namespace {

// Calls visit(c, hist, nearest) for the c-th centre, hist[k] the points other
// than it at distances in (radii[k - 1], radii[k]] (hist[0]: up to radii[0])
// and nearest its distance to the nearest of them (infinity when none).
template <typename Visit>
void visit_centres(const real_points& points, std::span<const std::size_t> centres,
                   std::span<const double> radii, Visit visit) {
  // With no points, radii or centres, visit is never called, so callers fill their results with
  // defaults beforehand. The return also guards the reads of the first point and the last radius
  // below.
  const std::size_t n = points.p.size(), k_count = radii.size();
  if (n == 0 || k_count == 0 || centres.empty()) return;
  const int dim = points.dim();

  std::array<double, 3> lo = points.p[0], hi = points.p[0];
  for (const auto& q : points.p) {
    for (int a = 0; a < dim; ++a) {
      lo[a] = std::min(lo[a], q[a]);
      hi[a] = std::max(hi[a], q[a]);
    }
  }
  // Cells at least as wide as the largest radius, and no more cells than
  // about eight per point.
  double cell = radii.back();
  std::array<std::size_t, 3> cells{1, 1, 1};
  // Doubling only widens the cells, so the cells next to a centre's own still cover the largest
  // radius. For 100 points over 1000 by 1000 with top radius 10, the limit is 1824 cells: 101 *
  // 101 and 51 * 51 are too many, and 26 * 26 = 676 at width 40 is accepted. The radius must be
  // positive, since doubling zero changes nothing.
  for (;;) {
    std::size_t total = 1;
    for (int a = 0; a < dim; ++a) {
      cells[a] = static_cast<std::size_t>(std::floor((hi[a] - lo[a]) / cell)) + 1;
      total *= cells[a];
    }
    if (total <= 8 * n + 1024) break;
    cell *= 2;
  }
  const auto cell_of = [&](const std::array<double, 3>& q, int a) {
    const auto c = static_cast<std::size_t>((q[a] - lo[a]) / cell);
    return std::min(c, cells[a] - 1);
  };
  // x varies fastest, which is what makes neighbouring cells of one row adjacent in the sorted
  // points.
  const auto flat = [&](std::size_t cx, std::size_t cy, std::size_t cz) {
    return cx + cells[0] * (cy + cells[1] * cz);
  };

  // The points sorted by cell (a counting sort), with each cell's first.
  const std::size_t total = cells[0] * cells[1] * cells[2];
  std::vector<std::size_t> start(total + 1, 0), home(n);
  for (std::size_t i = 0; i < n; ++i) {
    const auto& q = points.p[i];
    // In 2D the bounds of the third axis were not scanned, so its cell is fixed at 0.
    home[i] = flat(cell_of(q, 0), cell_of(q, 1), dim == 3 ? cell_of(q, 2) : 0);
    // Each count goes one slot past its cell, so the running sum below leaves in start[c] the
    // number of points in earlier cells. Counts 2, 0, 3 become 0, 2, 2, 5: cell c owns start[c] up
    // to start[c + 1], and an empty cell has equal ends.
    ++start[home[i] + 1];
  }
  for (std::size_t c = 0; c < total; ++c) start[c + 1] += start[c];
  std::vector<std::array<double, 3>> sorted(n);
  // fill is a copy that advances as points are placed, because start must stay intact for the
  // lookups below.
  std::vector<std::size_t> sorted_index(n), fill(start.begin(), start.end() - 1);
  for (std::size_t i = 0; i < n; ++i) {
    sorted[fill[home[i]]] = points.p[i];
    sorted_index[fill[home[i]]++] = i;
  }

  std::vector<double> bound(k_count);
  // Squared radii let each pair be binned without a square root.
  for (std::size_t k = 0; k < k_count; ++k) bound[k] = radii[k] * radii[k];
  const double far = bound.back();
  std::vector<std::uint64_t> hist(k_count);
  for (std::size_t c = 0; c < centres.size(); ++c) {
    const std::size_t self = centres[c];
    const auto& o = points.p[self];
    std::fill(hist.begin(), hist.end(), 0);
    double nearest2 = std::numeric_limits<double>::infinity();
    const std::size_t cx = cell_of(o, 0), cy = cell_of(o, 1), cz = dim == 3 ? cell_of(o, 2) : 0;
    const std::size_t x0 = cx > 0 ? cx - 1 : 0, x1 = std::min(cx + 1, cells[0] - 1);
    const std::size_t y0 = cy > 0 ? cy - 1 : 0, y1 = std::min(cy + 1, cells[1] - 1);
    const std::size_t z0 = cz > 0 ? cz - 1 : 0, z1 = std::min(cz + 1, cells[2] - 1);
    for (std::size_t z = z0; z <= z1; ++z) {
      for (std::size_t y = y0; y <= y1; ++y) {
        // The cells x0..x1 of a row are contiguous in the sorted order.
        const std::size_t first = start[flat(x0, y, z)], last = start[flat(x1, y, z) + 1];
        for (std::size_t j = first; j < last; ++j) {
          const double dx = sorted[j][0] - o[0], dy = sorted[j][1] - o[1], dz = sorted[j][2] - o[2];
          const double d2 = dx * dx + dy * dy + dz * dz;
          // Dropping points beyond the largest radius here keeps the bin index below in range. The
          // centre is recognised by index, not by zero distance, so another point at the same
          // position still counts.
          if (d2 > far || sorted_index[j] == self) continue;
          nearest2 = std::min(nearest2, d2);
          // The first bound not below d2 is chosen, so a point exactly on a radius belongs to it.
          // With radii 1, 2, 4 the bounds are 1, 4, 16: d2 = 4 goes to bin 1 and d2 = 5 to bin 2.
          const auto k = static_cast<std::size_t>(std::lower_bound(bound.begin(), bound.end(), d2) -
                                                  bound.begin());
          ++hist[k];
        }
      }
    }
    // hist is reused for the next centre, so visit must take what it needs before returning.
    visit(c, std::as_const(hist), std::sqrt(nearest2));
  }
}

}  // namespace

neighbour_sums count_neighbours(const real_points& points, std::span<const std::size_t> centres,
                                std::span<const double> radii, std::size_t batches,
                                std::span<const double> reach) {
  const std::size_t k_count = radii.size();
  neighbour_sums out{std::vector<std::vector<double>>(batches, std::vector<double>(k_count, 0)),
                     std::vector<std::vector<double>>(batches, std::vector<double>(k_count, 0)),
                     std::vector<double>(centres.size(), std::numeric_limits<double>::infinity())};
  visit_centres(points, centres, radii,
                [&](std::size_t c, const std::vector<std::uint64_t>& hist, double nearest) {
                  out.nearest[c] = nearest;
                  // Centres are dealt out in turn: with 10 batches, centres 3 and 13 both add to
                  // batch 3. batches must not be zero when there are centres.
                  std::vector<double>& sum = out.counts[c % batches];
                  std::vector<double>& used = out.centres[c % batches];
                  const double limit = reach.empty() ? radii.back() : reach[c];
                  std::uint64_t running = 0;
                  // The bins hold separate shells, and the running sum makes them counts within
                  // each radius: 2, 1, 4 gives 2, 3, 7. Since radii increase, the loop can stop at
                  // the first one past the reach.
                  for (std::size_t k = 0; k < k_count && radii[k] <= limit; ++k) {
                    running += hist[k];
                    sum[k] += static_cast<double>(running);
                    used[k] += 1;
                  }
                });
  return out;
}

std::vector<std::vector<double>> neighbour_table(const real_points& points,
                                                 std::span<const std::size_t> centres,
                                                 std::span<const double> radii) {
  std::vector<std::vector<double>> out(centres.size(), std::vector<double>(radii.size(), 0));
  visit_centres(points, centres, radii,
                [&](std::size_t c, const std::vector<std::uint64_t>& hist, double) {
                  std::uint64_t running = 0;
                  for (std::size_t k = 0; k < hist.size(); ++k) {
                    running += hist[k];
                    out[c][k] = static_cast<double>(running);
                  }
                });
  return out;
}

dla::expected<estimate> fit_neighbour_sums(method which, const neighbour_sums& sums,
                                           std::vector<double> radii, std::size_t centres,
                                           double plus, double per, scale_range admissible,
                                           std::optional<scale_range> explicit_range, bool sampled,
                                           int dim, window_rule rule) {
  const std::size_t k_count = radii.size(), batches = sums.counts.size();
  // A radius no centre reaches has no measure (0, left out of every fit).
  const auto measure_of = [&](double count, double used) {
    // For example, 30 neighbours over 10 centres with plus = 1 and per = 1 give a measure of 4.
    return used > 0 ? (count / used + plus) / per : 0.0;
  };
  std::vector<double> measure(k_count, 0);
  for (std::size_t k = 0; k < k_count; ++k) {
    double count = 0, used = 0;
    for (std::size_t b = 0; b < batches; ++b) {
      count += sums.counts[b][k];
      used += sums.centres[b][k];
    }
    // Counts and centres are summed over the batches before dividing, so each contributing centre
    // weighs the same even when batches differ in size.
    measure[k] = measure_of(count, used);
  }
  // The radii are moved away here; the batch fits below read them from e->scale instead.
  auto e = fit_series(which, std::move(radii), std::move(measure), admissible, explicit_range,
                      slope_to_dimension::same, rule);
  if (!e) return e;
  if (sampled) {
    // D of each batch over the chosen window; their standard deviation over
    // the square root of the batches is the standard error of the mean.
    std::vector<double> dims;
    for (std::size_t b = 0; b < batches; ++b) {
      std::vector<double> m(k_count);
      bool usable = true;
      for (std::size_t k = 0; k < k_count; ++k) {
        m[k] = measure_of(sums.counts[b][k], sums.centres[b][k]);
        // A batch is dropped if its measure is zero or NaN inside the window, where a logarithmic
        // fit can't use it. Gaps outside the window do no harm.
        if (k >= e->fit_first && k <= e->fit_last && !(m[k] > 0)) usable = false;
      }
      if (usable) dims.push_back(fit_line(e->scale, m, e->fit_first, e->fit_last).slope);
    }
    e->centres = centres;
    // A spread needs two batches, otherwise the error stays NaN. Ten slopes with standard
    // deviation 0.06 give 0.06 / 3.16, about 0.019.
    e->sampling_error = dims.size() >= 2 ? gsl_stats_sd(dims.data(), 1, dims.size()) /
                                               std::sqrt(static_cast<double>(dims.size()))
                                         : std::numeric_limits<double>::quiet_NaN();
  } else {
    e->centres = centres;
  }
  // This follows the sampling error because the interval includes it.
  widen_interval(e.value());
  add_fit_warnings(e.value(), dim);
  return e;
}

std::vector<std::size_t> random_indices(std::size_t n, std::size_t count, std::uint64_t seed) {
  std::vector<std::size_t> all(n);
  for (std::size_t i = 0; i < n; ++i) all[i] = i;
  if (count >= n) return all;
  // A partial Fisher–Yates shuffle: the first `count` places are the draw.
  auto source = random::RandomSource::seeded(seed);
  for (std::size_t i = 0; i < count; ++i) {
    const std::size_t left = n - i;
    // j is drawn from i up to n - 1, so a place already settled is never touched again and no
    // index repeats. Drawing 2 of 5 takes j from 0..4, then from 1..4.
    const std::size_t j = i + static_cast<std::size_t>(source.next64() % left);
    std::swap(all[i], all[j]);
  }
  all.resize(count);
  // Sorting also decides the batches, since centres are dealt out by their position in this list.
  std::sort(all.begin(), all.end());
  return all;
}

}  // namespace dla::analysis::detail
