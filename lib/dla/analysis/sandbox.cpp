// The sandbox: M(r), the mean number of points within r of a point, over
// kSandboxCentres random points that lie within half the radius of the centre
// of mass, M ∝ r^D, for r up to a quarter of that radius, so that no ball
// reaches past the set's outer scale. Unlike mass-radius about the seed it
// needs no point to be the centre; the spread between batches of centres gives
// the sampling error.
#include <algorithm>
#include <cmath>
#include <string>

#include "dla/analysis/dimension.hpp"
#include "dla/analysis/fit.hpp"
#include "dla/analysis/neighbour_counts.hpp"

namespace dla::analysis {

namespace detail {

dla::expected<sandbox_centres> choose_sandbox_centres(const real_points& pts, double wanted_top,
                                                      std::string_view name) {
  const std::string own(name);
  const std::size_t n = pts.p.size();
  if (n < 2) return dla::unexpected(dla::error(own + ": a dimension needs two points"));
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
  sandbox_centres out;
  out.far = std::sqrt(far2);
  out.top = std::max(out.far / 4, wanted_top);
  if (out.top < 1) {
    return dla::unexpected(dla::error(
        own + ": too few points to fit (every point lies within 4 units of the centre)"));
  }
  // Candidate centres: the points of the inner half.
  std::vector<std::size_t> inner;
  for (std::size_t i = 0; i < n; ++i) {
    if (d2[i] <= far2 / 4) inner.push_back(i);
  }
  const std::vector<std::size_t> pick = random_indices(inner.size(), kSandboxCentres, kCentreSeed);
  out.centres.reserve(pick.size());
  for (std::size_t i : pick) out.centres.push_back(inner[i]);
  out.sampled = inner.size() > kSandboxCentres;
  if (out.centres.size() < kBatches) {
    return dla::unexpected(dla::error(own + ": fewer than " + std::to_string(kBatches) +
                                      " points lie within half the radius of the centre of mass"));
  }
  return out;
}

}  // namespace detail

dla::expected<estimate> estimate_sandbox(const real_points& pts, std::optional<scale_range> range) {
  auto c = detail::choose_sandbox_centres(pts, range ? range->high : 0.0, "sandbox");
  if (!c) return dla::unexpected(std::move(c).error());
  std::vector<double> radii = detail::log_grid(1, c->top, false);
  const auto sums = detail::count_neighbours(pts, c->centres, radii, kBatches);
  // M(r) counts the centre itself.
  return detail::fit_neighbour_sums(method::sandbox, sums, std::move(radii), c->centres.size(), 1,
                                    1, {kSmallestRadius, c->far / 4}, range, c->sampled, pts.dim(),
                                    detail::window_rule{});
}

dla::expected<estimate> estimate_sandbox(const aggregate& a, std::optional<scale_range> range) {
  if (auto ok = check_measurable(a); !ok) return dla::unexpected(std::move(ok).error());
  return estimate_sandbox(to_real_points(a), range);
}

}  // namespace dla::analysis
