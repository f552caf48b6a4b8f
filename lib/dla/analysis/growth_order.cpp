// The growth-order test: a rank correlation and the growth of R_g(n).
#include "dla/analysis/growth_order.hpp"

#include <gsl/gsl_statistics_double.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <numeric>
#include <vector>

#include "dla/analysis/fit.hpp"
#include "dla/analysis/gyration_radii.hpp"

namespace dla::analysis {

namespace {

// Caps the rows that get sorted and ranked; the R_g pass in test_order is not thinned by it.
constexpr std::size_t kMaxRanked = std::size_t{1} << 18;

// Ranks 1..n of `v`, ties sharing their mean rank.
std::vector<double> ranks(const std::vector<double>& v) {
  std::vector<std::size_t> order(v.size());
  std::iota(order.begin(), order.end(), std::size_t{0});
  std::stable_sort(order.begin(), order.end(),
                   [&](std::size_t l, std::size_t r) { return v[l] < v[r]; });
  std::vector<double> out(v.size());
  // Each pass handles one run of equal values, sorted positions i to j, and writes through `order`
  // so that out[m] is the rank of v[m]. For {5, 2, 5} the 2 gets rank 1 and both 5s get (1 + 2) /
  // 2 + 1 = 2.5.
  for (std::size_t i = 0; i < order.size();) {
    std::size_t j = i;
    while (j + 1 < order.size() && v[order[j + 1]] == v[order[i]]) ++j;
    const double mean = (static_cast<double>(i) + static_cast<double>(j)) / 2 + 1;
    for (std::size_t k = i; k <= j; ++k) out[order[k]] = mean;
    i = j + 1;
  }
  return out;
}

// The test on n rows whatever their coordinates: at(i) is row i's offset
// from the first as three doubles (exact for lattice sites).
template <typename At>
growth_order test_order(std::size_t n, At at) {
  growth_order g;
  // Returns with `usable` false and an empty `reason`, the one refusal here that carries no text.
  if (n < 2) return g;

  // Division rounded up, so the sample never exceeds kMaxRanked: 300,000 rows give stride 2 and
  // 150,000 ranked rows, while 2^18 rows or fewer give stride 1.
  const std::size_t stride = (n + kMaxRanked - 1) / kMaxRanked;
  std::vector<double> index, distance;
  for (std::size_t i = 0; i < n; i += stride) {
    const std::array<double, 3> p = at(i);
    index.push_back(static_cast<double>(i));
    // The squared distance is enough, since only its rank is used and the square root keeps the
    // order.
    distance.push_back(p[0] * p[0] + p[1] * p[1] + p[2] * p[2]);
  }
  const std::vector<double> ri = ranks(index), rd = ranks(distance);
  g.rank_correlation = gsl_stats_correlation(ri.data(), 1, rd.data(), 1, ri.size());
  // If every sampled distance is equal the ranks have no variance and the quotient is 0/0; 0 then
  // falls below the threshold and the order is refused.
  if (!std::isfinite(g.rank_correlation)) g.rank_correlation = 0;

  // R_g of the first n particles on the gyration grid, as the estimator
  // computes it.
  const std::vector<double> grid = detail::log_grid(1, static_cast<double>(n), true);
  const std::vector<double> rg = detail::gyration_radii(n, grid, at);
  // Negative means no earlier radius yet, so the first grid point from 10 up only sets the
  // baseline.
  double last = -1;
  std::size_t steps = 0, growing = 0;
  for (std::size_t k = 0; k < grid.size(); ++k) {
    if (grid[k] < 10) continue;
    if (last >= 0) {
      ++steps;
      if (rg[k] >= last) ++growing;
    }
    last = rg[k];
  }
  // With no step to judge, as for n below 10, the share counts as 1 and the rank correlation alone
  // decides.
  g.growing_steps = steps > 0 ? static_cast<double>(growing) / static_cast<double>(steps) : 1;

  char buffer[256];
  // Correlation is tested first, so when both checks fail the reason names only this one.
  if (g.rank_correlation < kMinOrderCorrelation) {
    std::snprintf(buffer, sizeof buffer,
                  "no usable growth order: the rank correlation of row and distance from the "
                  "first row is %.2f (a grown aggregate has at least %.1f); the rows are not in "
                  "join order",
                  g.rank_correlation, kMinOrderCorrelation);
    g.reason = buffer;
  } else if (g.growing_steps < kMinGrowingSteps) {
    std::snprintf(buffer, sizeof buffer,
                  "no usable growth order: R_g(n) grows in only %.0f %% of its steps (a grown "
                  "aggregate in at least %.0f %%); the rows are not in join order",
                  100 * g.growing_steps, 100 * kMinGrowingSteps);
    g.reason = buffer;
  } else {
    g.usable = true;
  }
  return g;
}

}  // namespace

growth_order test_growth_order(const aggregate& a) {
  if (a.points.empty()) return {};
  const point& s = a.points.front();
  // Widening to 64 bits before subtracting matters because two 32-bit coordinates can differ by
  // more than 32 bits hold.
  return test_order(a.points.size(), [&](std::size_t i) {
    const point& p = a.points[i];
    return std::array<double, 3>{static_cast<double>(std::int64_t{p.x} - s.x),
                                 static_cast<double>(std::int64_t{p.y} - s.y),
                                 static_cast<double>(std::int64_t{p.z} - s.z)};
  });
}

growth_order test_growth_order(const real_points& a) {
  if (a.p.empty()) return {};
  const std::array<double, 3> s = a.p.front();
  return test_order(a.p.size(), [&](std::size_t i) {
    const std::array<double, 3>& p = a.p[i];
    return std::array<double, 3>{p[0] - s[0], p[1] - s[1], p[2] - s[2]};
  });
}

}  // namespace dla::analysis
