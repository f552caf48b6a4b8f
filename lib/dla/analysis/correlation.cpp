// The correlation dimension: C(r), the share of pairs of points closer than
// r, C ∝ r^D. Every pair is counted exactly up to kExactCorrelation points;
// beyond, the pairs of kCorrelationCentres random points with all others,
// and the spread between batches of them gives the sampling error. It needs
// no order and no centre, only the points.
#include <algorithm>
#include <cmath>

#include "dla/analysis/dimension.hpp"
#include "dla/analysis/fit.hpp"
#include "dla/analysis/neighbour_counts.hpp"

namespace dla::analysis {

namespace {

// The largest extent of the points along an axis.
double extent(const real_points& pts) {
  std::array<double, 3> lo = pts.p[0], hi = pts.p[0];
  for (const auto& q : pts.p) {
    for (int a = 0; a < 3; ++a) {
      lo[a] = std::min(lo[a], q[a]);
      hi[a] = std::max(hi[a], q[a]);
    }
  }
  return std::max({hi[0] - lo[0], hi[1] - lo[1], hi[2] - lo[2]});
}

}  // namespace

dla::expected<estimate> estimate_correlation(const real_points& pts,
                                             std::optional<scale_range> range) {
  const std::size_t n = pts.p.size();
  if (n < 2) return dla::unexpected(dla::error("correlation: a dimension needs two points"));
  const double e = extent(pts);
  if (!(e > 0)) return dla::unexpected(dla::error("correlation: all points coincide"));
  const double top = std::max(e / kCorrelationOuter, range ? range->high : 0.0);
  if (top < 1) {
    return dla::unexpected(
        dla::error("correlation: too few points to fit (the points span less than " +
                   detail::show_number(kCorrelationOuter) + " units)"));
  }
  std::vector<double> radii = detail::log_grid(1, top, false);
  const bool sampled = n > kExactCorrelation;
  const std::vector<std::size_t> centres =
      detail::random_indices(n, sampled ? kCorrelationCentres : n, kCentreSeed);
  const auto sums = detail::count_neighbours(pts, centres, radii, sampled ? kBatches : 1);
  return detail::fit_neighbour_sums(
      method::correlation, sums, std::move(radii), centres.size(), 0, static_cast<double>(n - 1),
      {kSmallestRadius, e / kCorrelationOuter}, range, sampled, pts.dim);
}

dla::expected<estimate> estimate_correlation(const aggregate& a, std::optional<scale_range> range) {
  if (auto ok = check_measurable(a); !ok) return dla::unexpected(std::move(ok).error());
  return estimate_correlation(to_real_points(a), range);
}

}  // namespace dla::analysis
