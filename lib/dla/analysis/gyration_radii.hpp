// The radius of gyration of the first n particles in join order, for the
// gyration estimate and the growth-order test, which must read the same R_g.
#pragma once

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <vector>

namespace dla::analysis::detail {

// R_g of the first k particles at each k of `grid` (ascending whole numbers,
// none above n), whatever their coordinates: at(i) is particle i's offset
// from the first as three doubles. One pass of Welford's update, which keeps
// the spread exact enough however far the aggregate sits from the origin.
template <typename At>
std::vector<double> gyration_radii(std::size_t n, const std::vector<double>& grid, At at) {
  std::vector<double> rg(grid.size(), 0);
  double mx = 0, my = 0, mz = 0, spread = 0;
  std::size_t next = 0;
  for (std::size_t i = 0; i < n && next < grid.size(); ++i) {
    const std::array<double, 3> p = at(i);
    const double x = p[0], y = p[1], z = p[2];
    const double k = static_cast<double>(i + 1);
    const double dx = x - mx, dy = y - my, dz = z - mz;
    mx += dx / k;
    my += dy / k;
    mz += dz / k;
    spread += dx * (x - mx) + dy * (y - my) + dz * (z - mz);
    if (k == grid[next]) {
      rg[next] = std::sqrt(std::max(spread, 0.0) / k);
      ++next;
    }
  }
  return rg;
}

}  // namespace dla::analysis::detail
