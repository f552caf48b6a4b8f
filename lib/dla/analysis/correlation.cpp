// The correlation dimension: C(r), the share of pairs of points closer than
// r, C ∝ r^D. Every pair is counted exactly up to kExactCorrelation points;
// beyond, the pairs of kCorrelationCentres random points with all others,
// and the spread between batches of them gives the sampling error. It needs
// no order and no centre, only the points.
//
// Two choices, each tried on the exact shapes of the tests: a centre counts
// only for radii whose ball stays inside the bounding box (without it a filled
// disk read 1.96, a carpet 1.86), and the flatness of a window is judged on
// local slopes over one decade, which smooth the log-periodic swings of exact
// fractals (a middle-thirds Cantor dust's C(r) is a staircase with a step
// every factor 3) instead of cutting the window at each one.
#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

#include "dla/analysis/dimension.hpp"
#include "dla/analysis/ensemble.hpp"
#include "dla/analysis/fit.hpp"
#include "dla/analysis/neighbour_counts.hpp"

namespace dla::analysis {

namespace {

// The lowest and highest coordinate along each axis.
std::pair<std::array<double, 3>, std::array<double, 3>> bounds(const real_points& pts) {
  std::array<double, 3> lo = pts.p[0], hi = pts.p[0];
  for (const auto& q : pts.p) {
    for (int a = 0; a < 3; ++a) {
      lo[a] = std::min(lo[a], q[a]);
      hi[a] = std::max(hi[a], q[a]);
    }
  }
  return {lo, hi};
}

// The largest extent of the points along an axis.
double extent(const real_points& pts) {
  const auto [lo, hi] = bounds(pts);
  return std::max({hi[0] - lo[0], hi[1] - lo[1], hi[2] - lo[2]});
}

// The neighbour counts behind C(r), with what the fit needs to know of them.
struct correlation_counts {
  std::vector<double> radii;
  detail::neighbour_sums sums;
  std::size_t centres = 0, points = 0;
  bool sampled = false;
  scale_range admissible;
};

dla::expected<correlation_counts> count_pairs(const real_points& pts, double wanted_top) {
  const std::size_t n = pts.p.size();
  if (n < 2) return dla::unexpected(dla::error("correlation: a dimension needs two points"));
  const double e = extent(pts);
  if (!(e > 0)) return dla::unexpected(dla::error("correlation: all points coincide"));
  const double top = std::max(e / kCorrelationOuter, wanted_top);
  if (top < 1) {
    return dla::unexpected(
        dla::error("correlation: too few points to fit (the points span less than " +
                   detail::show_number(kCorrelationOuter) + " units)"));
  }
  correlation_counts out;
  out.radii = detail::log_grid(1, top, false);
  out.sampled = n > kExactCorrelation;
  out.points = n;
  const std::vector<std::size_t> centres =
      detail::random_indices(n, out.sampled ? kCorrelationCentres : n, kCentreSeed);
  out.centres = centres.size();
  // Border correction: a centre counts for the radii that keep its ball
  // inside the bounding box, so that no C(r) is lowered by the empty space
  // beyond the set's edge (a filled disk read 1.96 without it).
  // An axis the set does not extend along (a line's y) sets no border.
  std::vector<double> reach;
  const auto [lo, hi] = bounds(pts);
  reach.reserve(centres.size());
  for (std::size_t i : centres) {
    double r = std::numeric_limits<double>::infinity();
    for (int a = 0; a < pts.dim(); ++a) {
      if (hi[a] > lo[a]) r = std::min({r, pts.p[i][a] - lo[a], hi[a] - pts.p[i][a]});
    }
    reach.push_back(r);
  }
  out.sums = detail::count_neighbours(pts, centres, out.radii, out.sampled ? kBatches : 1, reach);
  // The smallest radius is kCorrelationSmallest spacings of the points: below
  // a few spacings C(r) counts discrete shells of neighbours, whatever their
  // spacing, and leaving the centre out of its own count still weighs (a
  // middle-thirds Cantor dust, two cells apart, has three neighbours within
  // r = 4, and fitted from there read 0.04 high in 2D and 3D).
  std::vector<double> nearest = out.sums.nearest;
  std::nth_element(nearest.begin(), nearest.begin() + nearest.size() / 2, nearest.end());
  const double spacing = std::max(1.0, nearest[nearest.size() / 2]);
  out.admissible = {std::min(kCorrelationSmallest * spacing, top), e / kCorrelationOuter};
  return out;
}

}  // namespace

dla::expected<estimate> estimate_correlation(const real_points& pts,
                                             std::optional<scale_range> range) {
  auto c = count_pairs(pts, range ? range->high : 0.0);
  if (!c) return dla::unexpected(std::move(c).error());
  return detail::fit_neighbour_sums(method::correlation, c->sums, std::move(c->radii), c->centres,
                                    0, static_cast<double>(c->points - 1), c->admissible, range,
                                    c->sampled, pts.dim(),
                                    detail::window_rule{detail::kDecadeSlopeHalfWidth, false});
}

dla::expected<measured_series> correlation_series(const real_points& pts) {
  auto c = count_pairs(pts, 0);
  if (!c) return dla::unexpected(std::move(c).error());
  measured_series out{c->radii, std::vector<double>(c->radii.size(), 0), c->admissible};
  for (std::size_t k = 0; k < c->radii.size(); ++k) {
    double count = 0, used = 0;
    for (std::size_t b = 0; b < c->sums.counts.size(); ++b) {
      count += c->sums.counts[b][k];
      used += c->sums.centres[b][k];
    }
    out.measure[k] = used > 0 ? count / used / static_cast<double>(c->points - 1) : 0;
  }
  return out;
}

dla::expected<measured_series> correlation_series(const aggregate& a) {
  if (auto ok = check_measurable(a); !ok) return dla::unexpected(std::move(ok).error());
  return correlation_series(to_real_points(a));
}

dla::expected<estimate> estimate_correlation(const aggregate& a, std::optional<scale_range> range) {
  if (auto ok = check_measurable(a); !ok) return dla::unexpected(std::move(ok).error());
  return estimate_correlation(to_real_points(a), range);
}

}  // namespace dla::analysis
