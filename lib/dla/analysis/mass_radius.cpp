// Mass-radius: the particles within distance r of a centre, for r on a
// logarithmic grid, counted in one pass by binning squared distances. Measured
// about the first row, it warns when that row is far from the centre of mass:
// the power law about a point off the middle is not the aggregate's. Lattice
// sites and real coordinates (off the lattice, in particle diameters, the seed
// the first row as a continuum run writes it) share one count.
#include <algorithm>
#include <array>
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

namespace {

// Mass-radius of n points, in `dim` dimensions: at(i) is point i as three
// doubles (lattice sites read relative to the seed as they are visited, so
// that no copy of the particles is made); distances from the first point (the
// seed), or from the points' centre of mass. The squared distances are
// computed again in the binning pass rather than stored.
template <typename At>
dla::expected<estimate> mass_radius_of(std::size_t n, At at, int dim,
                                       std::optional<scale_range> range, about from) {
  std::array<double, 3> m{0, 0, 0};
  for (std::size_t i = 0; i < n; ++i) {
    const std::array<double, 3> p = at(i);
    for (int k = 0; k < 3; ++k) m[k] += p[k];
  }
  for (int k = 0; k < 3; ++k) m[k] /= static_cast<double>(n);
  const std::array<double, 3> s = at(0);
  const std::array<double, 3> c = from == about::seed ? s : m;
  const auto d2 = [&](std::size_t i) {
    const std::array<double, 3> p = at(i);
    const double dx = p[0] - c[0], dy = p[1] - c[1], dz = p[2] - c[2];
    return dx * dx + dy * dy + dz * dz;
  };
  double far2 = 0;
  for (std::size_t i = 0; i < n; ++i) far2 = std::max(far2, d2(i));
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
  for (std::size_t i = 0; i < n; ++i) {
    const double v = d2(i);
    const auto k =
        static_cast<std::size_t>(std::lower_bound(bound.begin(), bound.end(), v) - bound.begin());
    mass[k] += 1;
  }
  for (std::size_t k = 1; k < mass.size(); ++k) mass[k] += mass[k - 1];

  auto e = detail::fit_and_check(method::mass_radius, std::move(grid), std::move(mass),
                                 {3, far / 2}, range, detail::slope_to_dimension::same, dim);
  if (e && from == about::seed) {
    double spread = 0;
    for (std::size_t i = 0; i < n; ++i) {
      const std::array<double, 3> p = at(i);
      const double dx = p[0] - m[0], dy = p[1] - m[1], dz = p[2] - m[2];
      spread += dx * dx + dy * dy + dz * dz;
    }
    const double rg = std::sqrt(spread / static_cast<double>(n));
    const double ox = s[0] - m[0], oy = s[1] - m[1], oz = s[2] - m[2];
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

}  // namespace

dla::expected<estimate> estimate_mass_radius(const aggregate& a, std::optional<scale_range> range,
                                             about from) {
  if (auto ok = check_measurable(a); !ok) return dla::unexpected(std::move(ok).error());
  // Relative to the seed, exactly (differences of 32-bit coordinates).
  const point& s = a.points.front();
  return mass_radius_of(
      a.points.size(),
      [&](std::size_t i) {
        const point& q = a.points[i];
        return std::array<double, 3>{static_cast<double>(std::int64_t{q.x} - s.x),
                                     static_cast<double>(std::int64_t{q.y} - s.y),
                                     static_cast<double>(std::int64_t{q.z} - s.z)};
      },
      space::row(a.kind).dim, range, from);
}

dla::expected<estimate> estimate_mass_radius(const real_points& pts,
                                             std::optional<scale_range> range, about from) {
  if (pts.p.size() < 2) {
    return dla::unexpected(dla::error("only one particle: a dimension needs at least two"));
  }
  return mass_radius_of(
      pts.p.size(), [&](std::size_t i) -> const std::array<double, 3>& { return pts.p[i]; },
      pts.dim(), range, from);
}

}  // namespace dla::analysis
