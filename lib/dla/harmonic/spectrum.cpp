// Box coarse-graining, the partition sums and their slopes.
#include "dla/harmonic/spectrum.hpp"

#include <gsl/gsl_fit.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>

namespace dla::harmonic {
namespace {

// The box of every site for one side, numbered 0 … boxes − 1.
struct box_assignment {
  // Indexed like the sites passed in, so it can be used side by side with a weight per site.
  std::vector<std::uint32_t> box;
  std::size_t boxes = 0;
};

// Division rounded down, for b > 0. C++ rounds towards zero, which would put offsets −1 and 1 both
// in box 0 for side 2 and make that box too wide. Here −3 / 2 gives −1 with a remainder of
// opposite sign, corrected to −2.
std::int64_t floor_div(std::int64_t a, std::int64_t b) {
  return a / b - ((a % b != 0) && ((a < 0) != (b < 0)) ? 1 : 0);
}

// Sorts the sites by box coordinates, then numbers each run of equal keys, so only occupied boxes
// get a number and no table over the whole volume is needed.
box_assignment assign(std::span<const space::site> sites, const std::array<std::int64_t, 3>& o,
                      std::int64_t side) {
  struct keyed {
    std::array<std::int64_t, 3> key;
    std::uint32_t site;
  };
  std::vector<keyed> keys(sites.size());
  for (std::size_t i = 0; i < sites.size(); ++i) {
    const space::site& s = sites[i];
    keys[i] = {
        {floor_div(s.x - o[0], side), floor_div(s.y - o[1], side), floor_div(s.z - o[2], side)},
        static_cast<std::uint32_t>(i)};
  }
  // The order among sites of the same box is left open; it does not matter, as they all receive
  // the same number.
  std::sort(keys.begin(), keys.end(), [](const keyed& a, const keyed& b) { return a.key < b.key; });
  box_assignment out;
  out.box.resize(sites.size());
  for (std::size_t i = 0; i < keys.size(); ++i) {
    // During the loop the count serves as the current box number and becomes a count only after
    // the last step below. Keys A, A, B get 0, 0, 1, and the count ends at 2; without sites it
    // stays 0.
    if (i > 0 && keys[i].key != keys[i - 1].key) ++out.boxes;
    out.box[keys[i].site] = static_cast<std::uint32_t>(out.boxes);
  }
  if (!keys.empty()) ++out.boxes;
  return out;
}

// The slope of an unweighted least-squares line. The x values must not all be equal, or the slope
// is undefined.
double slope(const std::vector<double>& x, const std::vector<double>& y) {
  double c0 = 0, c1 = 0, cov00 = 0, cov01 = 0, cov11 = 0, sumsq = 0;
  gsl_fit_linear(x.data(), 1, y.data(), 1, x.size(), &c0, &c1, &cov00, &cov01, &cov11, &sumsq);
  return c1;
}

// For each side, sums the site weights into box probabilities p and forms the partition sum Z = Σ
// p^q with the averages under μ = p^q / Z. The exponents are then slopes against ln side. Both
// alpha and f are fitted directly, not derived from tau by differentiating over q.
std::vector<spectrum_row> spectrum_on(const std::vector<box_assignment>& boxes,
                                      std::span<const double> weight, const box_grid& grid,
                                      std::span<const double> orders) {
  const std::size_t n_sides = grid.sides.size(), n_orders = orders.size();
  std::vector<double> log_side(n_sides);
  // Per order and side: ln Σ p^q, Σ μ ln p, Σ μ ln μ; and the information sum.
  std::vector<std::vector<double>> log_z(n_orders, std::vector<double>(n_sides)),
      mean_log_p = log_z, entropy = log_z;
  std::vector<double> information(n_sides);
  // Dividing by the total lets callers pass raw hit counts, also with a batch removed, without
  // normalising them first.
  const double total = std::accumulate(weight.begin(), weight.end(), 0.0);
  std::vector<double> box_weight, log_p;
  for (std::size_t k = 0; k < n_sides; ++k) {
    log_side[k] = std::log(static_cast<double>(grid.sides[k]));
    box_weight.assign(boxes[k].boxes, 0.0);
    for (std::size_t i = 0; i < weight.size(); ++i) box_weight[boxes[k].box[i]] += weight[i];
    log_p.clear();
    for (double w : box_weight) {
      // Boxes without weight are dropped: their logarithm is −∞, and 0 · −∞ at q = 0 would turn
      // the sums into NaN. At q = 0 the partition sum therefore counts the boxes that were hit.
      if (w > 0) log_p.push_back(std::log(w / total));
    }
    double info = 0;
    for (double l : log_p) info += std::exp(l) * l;
    information[k] = info;
    for (std::size_t j = 0; j < n_orders; ++j) {
      const double q = orders[j];
      // Σ p^q scaled by its largest term, so that large q do not underflow.
      double top = -std::numeric_limits<double>::infinity();
      for (double l : log_p) top = std::max(top, q * l);
      double z = 0, a = 0;
      for (double l : log_p) {
        const double term = std::exp(q * l - top);
        z += term;
        // Both sums carry the same factor exp(−top), which cancels in a / z; only ln Z needs top
        // added back.
        a += term * l;
      }
      const double lz = top + std::log(z);
      log_z[j][k] = lz;
      mean_log_p[j][k] = a / z;
      // Σ μ ln μ = Σ μ (q ln p − ln Z) = q Σ μ ln p − ln Z.
      entropy[j][k] = q * (a / z) - lz;
    }
  }
  std::vector<spectrum_row> rows(n_orders);
  for (std::size_t j = 0; j < n_orders; ++j) {
    spectrum_row& r = rows[j];
    r.q = orders[j];
    r.tau = slope(log_side, log_z[j]);
    r.alpha = slope(log_side, mean_log_p[j]);
    r.f = slope(log_side, entropy[j]);
    // The general formula would be 0 / 0 here, so D_1 comes from the slope of Σ p ln p. The exact
    // comparison suits the default orders, since 0.5 · 2 is exactly 1. At this order μ = p, so
    // alpha and f agree with D_1 up to rounding.
    if (r.q == 1.0) {
      r.tau = 0;  // Σ p = 1 at every side
      r.dq = slope(log_side, information);
    } else {
      r.dq = r.tau / (r.q - 1.0);
    }
  }
  return rows;
}

// The boxes depend on the sites and the grid but not on the weights, so one assignment serves the
// full estimate and each jackknife pass.
std::vector<box_assignment> assign_all(std::span<const space::site> sites, const box_grid& grid) {
  std::vector<box_assignment> out;
  for (std::int64_t side : grid.sides) out.push_back(assign(sites, grid.origin, side));
  return out;
}

}  // namespace

dla::expected<box_grid> default_grid(std::span<const space::site> sites) {
  if (sites.empty()) return dla::unexpected(dla::error("no sites to coarse-grain"));
  std::array<std::int64_t, 3> low{sites[0].x, sites[0].y, sites[0].z}, high = low;
  for (const space::site& s : sites) {
    const std::array<std::int64_t, 3> c{s.x, s.y, s.z};
    for (int k = 0; k < 3; ++k) {
      low[k] = std::min(low[k], c[k]);
      high[k] = std::max(high[k], c[k]);
    }
  }
  std::int64_t extent = 0;
  // The added 1 counts sites and not steps: coordinates 0 to 31 span 32 sites.
  for (int k = 0; k < 3; ++k) extent = std::max(extent, high[k] - low[k] + 1);
  box_grid grid{low, {}};
  // Sides double as long as four boxes fit along the longest extent. An extent of 32 gives 2, 4
  // and 8, one of 100 adds 16, and one of 31 stops at 4 and is refused below.
  for (std::int64_t side = 2; 4 * side <= extent; side *= 2) grid.sides.push_back(side);
  if (grid.sides.size() < 3) {
    return dla::unexpected(dla::error("too small for a spectrum: the perimeter spans " +
                                      std::to_string(extent) +
                                      " sites, and box sides 2, 4 and 8 need at least 32"));
  }
  return grid;
}

// Orders 0 to 8 in steps of one half, 17 in all. Each is exact in binary, which the test for q = 1
// relies on.
std::vector<double> default_orders() {
  std::vector<double> q;
  for (int k = 0; k <= 16; ++k) q.push_back(0.5 * k);
  return q;
}

std::vector<spectrum_row> spectrum_of(std::span<const space::site> sites,
                                      std::span<const double> weight, const box_grid& grid,
                                      std::span<const double> orders) {
  // The weights must be in the order of the sites, because the boxes are looked up by index.
  return spectrum_on(assign_all(sites, grid), weight, grid, orders);
}

spectrum_estimate estimate_spectrum(const probe_counts& counts, const box_grid& grid,
                                    std::span<const double> orders) {
  const std::vector<box_assignment> boxes = assign_all(counts.sites, grid);
  const std::size_t n = counts.sites.size(), batches = counts.batches;
  std::vector<double> weight(n);
  for (std::size_t i = 0; i < n; ++i) weight[i] = static_cast<double>(counts.hits(i));
  spectrum_estimate out;
  out.rows = spectrum_on(boxes, weight, grid, orders);
  out.errors.assign(out.rows.size(), {});
  const double nan = std::numeric_limits<double>::quiet_NaN();
  for (std::size_t j = 0; j < out.rows.size(); ++j) {
    // The errors start as unknown and carry the order of their row. They stay NaN when there are
    // fewer than two batches, as one batch shows no spread.
    out.errors[j] = {out.rows[j].q, nan, nan, nan, nan};
  }
  if (batches < 2) return out;
  // The jackknife: each batch left out in turn.
  std::vector<std::vector<spectrum_row>> left_out;
  std::vector<double> rest(n);
  for (std::size_t b = 0; b < batches; ++b) {
    for (std::size_t i = 0; i < n; ++i) {
      // Hits lie site by site with one entry per batch, so this removes batch b's share from the
      // site's total.
      rest[i] = weight[i] - static_cast<double>(counts.batch_hits[i * batches + b]);
    }
    left_out.push_back(spectrum_on(boxes, rest, grid, orders));
  }
  // The standard error of one field at order j: the root of (B − 1) / B times the summed squared
  // deviations of the B left-out estimates. For two batches giving 1.0 and 1.2 the sum is 0.02,
  // and the error √(0.02 / 2) = 0.1.
  const auto jackknife = [&](std::size_t j, double spectrum_row::*field) {
    double mean = 0;
    for (const auto& rows : left_out) mean += rows[j].*field;
    mean /= static_cast<double>(batches);
    double sum = 0;
    for (const auto& rows : left_out) sum += (rows[j].*field - mean) * (rows[j].*field - mean);
    return std::sqrt(sum * static_cast<double>(batches - 1) / static_cast<double>(batches));
  };
  for (std::size_t j = 0; j < out.rows.size(); ++j) {
    out.errors[j] = {out.rows[j].q, jackknife(j, &spectrum_row::tau),
                     jackknife(j, &spectrum_row::dq), jackknife(j, &spectrum_row::alpha),
                     jackknife(j, &spectrum_row::f)};
  }
  return out;
}

// The number of occupied boxes scales as side^−D, so the logarithm is negated to make the slope D
// itself. An aligned filled 8 × 8 square needs 16 boxes of side 2 and 4 of side 4, which gives ln
// 4 / ln 2 = 2. There must be at least one point, as the logarithm of zero boxes is infinite.
double box_dimension(std::span<const space::site> points, const box_grid& grid) {
  std::vector<double> log_side, log_n;
  for (std::int64_t side : grid.sides) {
    log_side.push_back(std::log(static_cast<double>(side)));
    log_n.push_back(-std::log(static_cast<double>(assign(points, grid.origin, side).boxes)));
  }
  return slope(log_side, log_n);
}

}  // namespace dla::harmonic
