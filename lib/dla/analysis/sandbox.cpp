// The sandbox: M(r), the mean number of points within r of a point, over
// kSandboxCentres random points that lie within half the radius of the centre
// of mass, M ∝ r^D, for r up to a quarter of that radius, so that no ball
// reaches past the set's outer scale. Unlike mass-radius about the seed it
// needs no point to be the centre; the spread between batches of centres gives
// the sampling error.
#include <algorithm>
#include <cmath>

#include "dla/analysis/dimension.hpp"
#include "dla/analysis/fit.hpp"
#include "dla/analysis/neighbour_counts.hpp"

namespace dla::analysis {

dla::expected<estimate> estimate_sandbox(const real_points& pts, std::optional<scale_range> range) {
  const std::size_t n = pts.p.size();
  if (n < 2) return dla::unexpected(dla::error("sandbox: a dimension needs two points"));
  std::array<double, 3> m{0, 0, 0};
  for (const auto& q : pts.p) {
    for (int a = 0; a < 3; ++a) m[a] += q[a];
  }
  for (double& v : m) v /= static_cast<double>(n);
  std::vector<double> d2(n);
  double far2 = 0;
  for (std::size_t i = 0; i < n; ++i) {
    const double dx = pts.p[i][0] - m[0], dy = pts.p[i][1] - m[1], dz = pts.p[i][2] - m[2];
    d2[i] = dx * dx + dy * dy + dz * dz;
    far2 = std::max(far2, d2[i]);
  }
  const double far = std::sqrt(far2);
  const double top = std::max(far / 4, range ? range->high : 0.0);
  if (top < 1) {
    return dla::unexpected(dla::error(
        "sandbox: too few points to fit (every point lies within 4 units of the centre)"));
  }
  // Candidate centres: the points of the inner half.
  std::vector<std::size_t> inner;
  for (std::size_t i = 0; i < n; ++i) {
    if (d2[i] <= far2 / 4) inner.push_back(i);
  }
  const std::vector<std::size_t> pick =
      detail::random_indices(inner.size(), kSandboxCentres, kCentreSeed);
  std::vector<std::size_t> centres;
  centres.reserve(pick.size());
  for (std::size_t i : pick) centres.push_back(inner[i]);
  const bool sampled = inner.size() > kSandboxCentres;
  if (centres.size() < kBatches) {
    return dla::unexpected(dla::error("sandbox: fewer than " + std::to_string(kBatches) +
                                      " points lie within half the radius of the centre of mass"));
  }
  std::vector<double> radii = detail::log_grid(1, top, false);
  const auto sums = detail::count_neighbours(pts, centres, radii, kBatches);
  // M(r) counts the centre itself.
  return detail::fit_neighbour_sums(method::sandbox, sums, std::move(radii), centres.size(), 1, 1,
                                    {kSmallestRadius, far / 4}, range, sampled, pts.dim,
                                    detail::window_rule{});
}

dla::expected<estimate> estimate_sandbox(const aggregate& a, std::optional<scale_range> range) {
  if (auto ok = check_measurable(a); !ok) return dla::unexpected(std::move(ok).error());
  return estimate_sandbox(to_real_points(a), range);
}

}  // namespace dla::analysis
