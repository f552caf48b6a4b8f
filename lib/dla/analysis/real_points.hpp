// Points with real coordinates in 2 or 3 dimensions (z = 0 in 2): what the
// estimators that need no lattice (correlation, sandbox) measure, so that
// lattice aggregates and aggregates grown in the continuum share them.
#pragma once

#include <array>
#include <vector>

#include "dla/analysis/types.hpp"

namespace dla::analysis {

struct real_points {
  space::kind kind = space::kind::continuum_2d;  // the space they lie in
  std::vector<std::array<double, 3>> p;

  // Coordinates per point (the rest are 0).
  int dim() const { return space::row(kind).dim; }
};

// The lattice sites as real points, relative to the first one (exact: the
// differences of 32-bit coordinates fit a double).
inline real_points to_real_points(const aggregate& a) {
  real_points out{a.kind, {}};
  out.p.reserve(a.points.size());
  if (a.points.empty()) return out;
  const point& s = a.points.front();
  for (const point& q : a.points) {
    out.p.push_back({static_cast<double>(std::int64_t{q.x} - s.x),
                     static_cast<double>(std::int64_t{q.y} - s.y),
                     static_cast<double>(std::int64_t{q.z} - s.z)});
  }
  return out;
}

}  // namespace dla::analysis
