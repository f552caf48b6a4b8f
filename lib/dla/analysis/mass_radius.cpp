// Mass-radius: the particles within distance r of a centre, for r on a
// logarithmic grid, counted in one pass by binning squared distances. Measured
// about the first row, it warns when that row is far from the centre of mass:
// the power law about a point off the middle is not the aggregate's.
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "dla/analysis/dimension.hpp"
#include "dla/analysis/fit.hpp"

namespace dla::analysis {

namespace {
// The seed counts as the centre while it lies within this many radii of
// gyration of the centre of mass.
constexpr double kMaxSeedOffset = 0.5;
}  // namespace

dla::expected<estimate> estimate_mass_radius(const aggregate& a, std::optional<scale_range> range,
                                             about from) {
  if (auto ok = check_measurable(a); !ok) return dla::unexpected(std::move(ok).error());
  const point& s = a.points.front();
  const centre c = from == about::seed ? centre{static_cast<double>(s.x), static_cast<double>(s.y),
                                                static_cast<double>(s.z)}
                                       : centre_of_mass(a);
  std::vector<double> d2(a.points.size());
  double far2 = 0;
  for (std::size_t i = 0; i < a.points.size(); ++i) {
    const point& p = a.points[i];
    const double dx = p.x - c.x, dy = p.y - c.y, dz = p.z - c.z;
    d2[i] = dx * dx + dy * dy + dz * dz;
    far2 = std::max(far2, d2[i]);
  }
  const double far = std::sqrt(far2);
  if (far < 1) {
    return dla::unexpected(
        dla::error("mass-radius: too few points to fit (every particle lies within one lattice "
                   "spacing of the centre)"));
  }

  std::vector<double> grid = detail::log_grid(1, far, false);
  // A particle counts for the first radius it lies within; the last bound is
  // the largest squared distance itself, so every particle is counted.
  std::vector<double> bound(grid.size());
  for (std::size_t k = 0; k < grid.size(); ++k) bound[k] = grid[k] * grid[k];
  bound.back() = far2;
  std::vector<double> mass(grid.size(), 0);
  for (double v : d2) {
    const auto k =
        static_cast<std::size_t>(std::lower_bound(bound.begin(), bound.end(), v) - bound.begin());
    mass[k] += 1;
  }
  for (std::size_t k = 1; k < mass.size(); ++k) mass[k] += mass[k - 1];

  auto e =
      detail::fit_and_check(method::mass_radius, std::move(grid), std::move(mass), {3, far / 2},
                            range, detail::slope_to_dimension::same, space::row(a.kind).dim);
  if (e && from == about::seed) {
    const centre m = centre_of_mass(a);
    double spread = 0;
    for (const point& p : a.points) {
      const double dx = p.x - m.x, dy = p.y - m.y, dz = p.z - m.z;
      spread += dx * dx + dy * dy + dz * dz;
    }
    const double rg = std::sqrt(spread / static_cast<double>(a.points.size()));
    const double ox = s.x - m.x, oy = s.y - m.y, oz = s.z - m.z;
    const double offset = std::sqrt(ox * ox + oy * oy + oz * oz);
    if (offset > kMaxSeedOffset * rg) {
      char buffer[256];
      std::snprintf(buffer, sizeof buffer,
                    "the first row, taken as the seed, lies %.2f R_g from the centre of mass (more "
                    "than %.2f): distances are measured from off the middle; the sandbox and "
                    "correlation methods need no centre",
                    offset / rg, kMaxSeedOffset);
      e.value().warnings.push_back({"centre-not-seed", buffer});
    }
  }
  return e;
}

}  // namespace dla::analysis
