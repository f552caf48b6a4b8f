// Centre, radius and the measurability checks of an aggregate.
#include "dla/analysis/geometry.hpp"

#include <algorithm>
#include <cmath>
#include <string>

namespace dla::analysis {

centre centre_of_mass(const aggregate& a) {
  if (a.points.empty()) return {};
  // Sums relative to the seed stay exact in double for any lattice aggregate
  // (coordinates below 2^31, fewer than 2^21 particles per unit of rounding).
  const point& s = a.points.front();
  double x = 0, y = 0, z = 0;
  for (const point& p : a.points) {
    x += static_cast<double>(std::int64_t{p.x} - s.x);
    y += static_cast<double>(std::int64_t{p.y} - s.y);
    z += static_cast<double>(std::int64_t{p.z} - s.z);
  }
  const double n = static_cast<double>(a.points.size());
  return {s.x + x / n, s.y + y / n, s.z + z / n};
}

double radius_about(const aggregate& a, centre c) {
  double best = 0;
  for (const point& p : a.points) {
    const double dx = p.x - c.x, dy = p.y - c.y, dz = p.z - c.z;
    best = std::max(best, dx * dx + dy * dy + dz * dz);
  }
  return std::sqrt(best);
}

double radius(const aggregate& a) {
  if (a.points.empty()) return 0;
  const point& s = a.points.front();
  return radius_about(
      a, centre{static_cast<double>(s.x), static_cast<double>(s.y), static_cast<double>(s.z)});
}

dla::expected<void> check_measurable(const aggregate& a) {
  if (a.points.empty()) return dla::unexpected(dla::error("no particles"));
  if (a.points.size() == 1) {
    return dla::unexpected(dla::error("only one particle: a dimension needs at least two"));
  }
  // A kind that lies in the plane has every z 0.
  if (!space::row(a.kind).solid) {
    for (const point& p : a.points) {
      if (p.z != 0) {
        return dla::unexpected(dla::error("a particle of a " +
                                          std::string(space::row(a.kind).name) +
                                          "-lattice aggregate has a z coordinate"));
      }
    }
  }
  const point& s = a.points.front();
  if (std::all_of(a.points.begin(), a.points.end(), [&](const point& p) { return p == s; })) {
    return dla::unexpected(dla::error("all particles lie in one cell"));
  }
  return {};
}

}  // namespace dla::analysis
