// Gyration: the radius of gyration of the first n particles in join order,
// accumulated in one pass (Welford's update keeps the spread exact enough
// however far the aggregate sits from the origin). Rows that are not in a
// growth order give no estimate.
#include <algorithm>
#include <array>
#include <cmath>

#include "dla/analysis/dimension.hpp"
#include "dla/analysis/ensemble.hpp"
#include "dla/analysis/fit.hpp"
#include "dla/analysis/growth_order.hpp"
#include "dla/analysis/gyration_radii.hpp"

namespace dla::analysis {

namespace {

// R_g(n) of n particles in join order, whatever their coordinates: at(i) is
// particle i's offset from the first as three doubles.
template <typename At>
measured_series gyration_series_of(std::size_t n, At at) {
  std::vector<double> grid = detail::log_grid(1, static_cast<double>(n), true);
  std::vector<double> rg = detail::gyration_radii(n, grid, at);

  // Admissible: particles spread over two lattice spacings (particle
  // diameters off the lattice), and at least N / 30 of them, within 10..100:
  // the first hundred particles of a run are shaped by the lattice more than
  // by the growth (on 3,000-particle cubic runs fitting from n = 20 reads
  // about 0.1 lower than from n = 100).
  const double first = std::clamp(static_cast<double>(n) / 30, 10.0, 100.0);
  double low = static_cast<double>(n) + 1;
  for (std::size_t k = 0; k < grid.size(); ++k) {
    if (grid[k] >= first && rg[k] >= 2) {
      low = grid[k];
      break;
    }
  }
  return measured_series{std::move(grid), std::move(rg), {low, static_cast<double>(n)}};
}

dla::expected<estimate> fit_gyration(measured_series s, int dim, std::optional<scale_range> range) {
  return detail::fit_and_check(method::gyration, std::move(s.scale), std::move(s.measure),
                               s.admissible, range, detail::slope_to_dimension::inverse, dim,
                               detail::window_rule{detail::kDecadeSlopeHalfWidth, true});
}

}  // namespace

dla::expected<measured_series> gyration_series(const aggregate& a) {
  if (auto ok = check_measurable(a); !ok) return dla::unexpected(std::move(ok).error());
  if (const growth_order order = test_growth_order(a); !order.usable) {
    return dla::unexpected(dla::error("gyration: " + order.reason));
  }
  const point& s = a.points.front();
  return gyration_series_of(a.points.size(), [&](std::size_t i) {
    const point& p = a.points[i];
    return std::array<double, 3>{static_cast<double>(p.x - s.x), static_cast<double>(p.y - s.y),
                                 static_cast<double>(p.z - s.z)};
  });
}

dla::expected<estimate> estimate_gyration(const aggregate& a, std::optional<scale_range> range) {
  auto s = gyration_series(a);
  if (!s) return dla::unexpected(std::move(s).error());
  return fit_gyration(std::move(s).value(), space::row(a.kind).dim, range);
}

dla::expected<measured_series> gyration_series(const real_points& a) {
  if (a.p.size() < 2) {
    return dla::unexpected(dla::error("only one particle: a dimension needs at least two"));
  }
  if (const growth_order order = test_growth_order(a); !order.usable) {
    return dla::unexpected(dla::error("gyration: " + order.reason));
  }
  const std::array<double, 3> s = a.p.front();
  return gyration_series_of(a.p.size(), [&](std::size_t i) {
    const std::array<double, 3>& p = a.p[i];
    return std::array<double, 3>{p[0] - s[0], p[1] - s[1], p[2] - s[2]};
  });
}

dla::expected<estimate> estimate_gyration(const real_points& a, std::optional<scale_range> range) {
  auto s = gyration_series(a);
  if (!s) return dla::unexpected(std::move(s).error());
  return fit_gyration(std::move(s).value(), a.dim(), range);
}

}  // namespace dla::analysis
