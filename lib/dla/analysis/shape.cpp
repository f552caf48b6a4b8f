// The shape numbers of an aggregate, in one pass for the sums and one for
// the outer half.
#include "dla/analysis/shape.hpp"

#include <algorithm>
#include <cmath>

#include "dla/analysis/geometry.hpp"

namespace dla::analysis {

// Works about two origins: the spread about the centre of mass gives the radius of gyration, while
// the shares and the anisotropy are taken about the first point. The second pass must wait for the
// first, which finds the largest distance that defines the outer half. Fewer than two points leave
// every number at zero.
shape_report measure_shape(const aggregate& a) {
  shape_report out;
  const int dim = space::row(a.kind).dim;
  out.shares.assign(std::size_t{1} << dim, 0);
  if (a.points.size() < 2) return out;
  const point& s = a.points.front();
  const centre m = centre_of_mass(a);
  double spread = 0, far2 = 0;
  for (const point& p : a.points) {
    const double dx = p.x - m.x, dy = p.y - m.y, dz = p.z - m.z;
    spread += dx * dx + dy * dy + dz * dz;
    const double sx = static_cast<double>(std::int64_t{p.x} - s.x),
                 sy = static_cast<double>(std::int64_t{p.y} - s.y),
                 sz = static_cast<double>(std::int64_t{p.z} - s.z);
    far2 = std::max(far2, sx * sx + sy * sy + sz * sz);
    const double off[3] = {sx, sy, sz};
    for (std::size_t o = 0; o < out.shares.size(); ++o) {
      double w = 1;
      for (int k = 0; k < dim; ++k) {
        const bool negative = (o >> k) & 1;
        // The weights of one point add up to 1 over all sides. In 2D an offset of (3, 0) gives 0.5
        // to entries 0 and 2, and the first point itself gives 0.25 to each.
        w *= off[k] == 0 ? 0.5 : ((off[k] < 0) == negative ? 1 : 0);
      }
      out.shares[o] += w;
    }
  }
  const double n = static_cast<double>(a.points.size());
  for (double& v : out.shares) v /= n;
  const double rg = std::sqrt(spread / n);
  const double ox = s.x - m.x, oy = s.y - m.y, oz = s.z - m.z;
  out.seed_offset_over_rg = rg > 0 ? std::sqrt(ox * ox + oy * oy + oz * oz) / rg : 0;

  double sum = 0, count = 0;
  for (const point& p : a.points) {
    const double x = static_cast<double>(std::int64_t{p.x} - s.x),
                 y = static_cast<double>(std::int64_t{p.y} - s.y),
                 z = static_cast<double>(std::int64_t{p.z} - s.z);
    const double r2 = x * x + y * y + z * z;
    // This is r > far / 2 without roots. Being strict, it also skips r2 = 0, which would divide by
    // zero below.
    if (!(4 * r2 > far2)) continue;
    const double quartic = (x * x * x * x + y * y * y * y + z * z * z * z) / (r2 * r2);
    sum += dim == 2 ? 4 * quartic - 3 : 2.5 * (quartic - 0.6);
    count += 1;
  }
  out.outer_anisotropy = count > 0 ? sum / count : 0;
  return out;
}

}  // namespace dla::analysis
