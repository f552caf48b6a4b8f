// Box coarse-graining, the partition sums and their slopes.
#include "dla/harmonic/multifractal.hpp"

#include <gsl/gsl_fit.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>

namespace dla::harmonic {
namespace {

// The box of every site for one side, numbered 0 … boxes − 1.
struct box_assignment {
  std::vector<std::uint32_t> box;
  std::size_t boxes = 0;
};

std::int64_t floor_div(std::int64_t a, std::int64_t b) {
  return a / b - ((a % b != 0) && ((a < 0) != (b < 0)) ? 1 : 0);
}

// The boxes of one grid, [origin − offset + i ε, origin − offset + (i + 1) ε)
// along each axis, that hold the sites.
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
  std::sort(keys.begin(), keys.end(), [](const keyed& a, const keyed& b) { return a.key < b.key; });
  box_assignment out;
  out.box.resize(sites.size());
  for (std::size_t i = 0; i < keys.size(); ++i) {
    if (i > 0 && keys[i].key != keys[i - 1].key) ++out.boxes;
    out.box[keys[i].site] = static_cast<std::uint32_t>(out.boxes);
  }
  if (!keys.empty()) ++out.boxes;
  return out;
}

// The corners of the grids one side is averaged over: the grid's origin
// moved down by ⌊k ε / shifts⌋, k = 0 … shifts − 1, along each axis (the
// distinct moves only), in every combination. An axis along which all the
// sites share one coordinate is not moved: every move gives the same boxes.
std::vector<std::array<std::int64_t, 3>> corners(std::span<const space::site> sites,
                                                 const box_grid& grid, std::int64_t side) {
  std::vector<std::int64_t> moves;
  const std::int64_t shifts = std::max(1, grid.shifts);
  for (std::int64_t k = 0; k < shifts; ++k) {
    const std::int64_t m = k * side / shifts;
    if (moves.empty() || moves.back() != m) moves.push_back(m);
  }
  std::array<bool, 3> flat{true, true, true};
  for (const space::site& s : sites) {
    flat[0] = flat[0] && s.x == sites[0].x;
    flat[1] = flat[1] && s.y == sites[0].y;
    flat[2] = flat[2] && s.z == sites[0].z;
  }
  std::vector<std::array<std::int64_t, 3>> out{grid.origin};
  for (int axis = 0; axis < 3; ++axis) {
    if (flat[static_cast<std::size_t>(axis)]) continue;
    std::vector<std::array<std::int64_t, 3>> next;
    for (const auto& c : out) {
      for (std::int64_t m : moves) {
        auto moved = c;
        moved[static_cast<std::size_t>(axis)] -= m;
        next.push_back(moved);
      }
    }
    out = std::move(next);
  }
  return out;
}

double slope(const std::vector<double>& x, const std::vector<double>& y) {
  double c0 = 0, c1 = 0, cov00 = 0, cov01 = 0, cov11 = 0, sumsq = 0;
  gsl_fit_linear(x.data(), 1, y.data(), 1, x.size(), &c0, &c1, &cov00, &cov01, &cov11, &sumsq);
  return c1;
}

// The partition sums of one measure, per order and side, each the mean over
// the side's grids: ln Σ p^q, Σ μ ln p, Σ μ ln μ, and Σ p ln p.
struct partition_sums {
  std::vector<std::vector<double>> log_z, mean_log_p, entropy;
  std::vector<double> information;

  partition_sums(std::size_t orders, std::size_t sides)
      : log_z(orders, std::vector<double>(sides)),
        mean_log_p(log_z),
        entropy(log_z),
        information(sides) {}

  // Adds one grid's boxes, weighted `share`, to side k.
  void add(std::size_t k, std::span<const double> box_weight, std::span<const double> orders,
           double share, std::vector<double>& log_p) {
    double total = 0;
    for (double w : box_weight) total += w;
    log_p.clear();
    for (double w : box_weight) {
      if (w > 0) log_p.push_back(std::log(w / total));
    }
    double info = 0;
    for (double l : log_p) info += std::exp(l) * l;
    information[k] += share * info;
    for (std::size_t j = 0; j < orders.size(); ++j) {
      const double q = orders[j];
      // Σ p^q scaled by its largest term, so that large q do not underflow.
      double top = -std::numeric_limits<double>::infinity();
      for (double l : log_p) top = std::max(top, q * l);
      double z = 0, a = 0;
      for (double l : log_p) {
        const double term = std::exp(q * l - top);
        z += term;
        a += term * l;
      }
      const double lz = top + std::log(z);
      log_z[j][k] += share * lz;
      mean_log_p[j][k] += share * (a / z);
      // Σ μ ln μ = Σ μ (q ln p − ln Z) = q Σ μ ln p − ln Z.
      entropy[j][k] += share * (q * (a / z) - lz);
    }
  }

  std::vector<spectrum_row> rows(const box_grid& grid, std::span<const double> orders) const {
    std::vector<double> log_side;
    for (std::int64_t side : grid.sides) log_side.push_back(std::log(static_cast<double>(side)));
    std::vector<spectrum_row> out(orders.size());
    for (std::size_t j = 0; j < orders.size(); ++j) {
      spectrum_row& r = out[j];
      r.q = orders[j];
      r.tau = slope(log_side, log_z[j]);
      r.alpha = slope(log_side, mean_log_p[j]);
      r.f = slope(log_side, entropy[j]);
      if (r.q == 1.0) {
        r.tau = 0;  // Σ p = 1 on every grid
        r.dq = slope(log_side, information);
      } else {
        r.dq = r.tau / (r.q - 1.0);
      }
    }
    return out;
  }
};

// The spectra of several measures on the same sites: `columns` weights per
// site (site after site), and measure m the sum of the columns `pick(m, c)`
// selects. One grid's boxes are made at a time, so memory stays that of one
// assignment however many grids there are.
template <typename Pick>
std::vector<std::vector<spectrum_row>> spectra(std::span<const space::site> sites,
                                               std::span<const double> weight, std::size_t columns,
                                               std::size_t measures, Pick pick,
                                               const box_grid& grid,
                                               std::span<const double> orders) {
  std::vector<partition_sums> sums(measures, partition_sums(orders.size(), grid.sides.size()));
  std::vector<double> column_weight, box_weight, log_p;
  for (std::size_t k = 0; k < grid.sides.size(); ++k) {
    const auto grids = corners(sites, grid, grid.sides[k]);
    const double share = 1.0 / static_cast<double>(grids.size());
    for (const auto& corner : grids) {
      const box_assignment a = assign(sites, corner, grid.sides[k]);
      column_weight.assign(a.boxes * columns, 0.0);
      for (std::size_t i = 0; i < sites.size(); ++i) {
        for (std::size_t c = 0; c < columns; ++c) {
          column_weight[a.box[i] * columns + c] += weight[i * columns + c];
        }
      }
      for (std::size_t m = 0; m < measures; ++m) {
        box_weight.assign(a.boxes, 0.0);
        for (std::size_t b = 0; b < a.boxes; ++b) {
          for (std::size_t c = 0; c < columns; ++c) {
            if (pick(m, c)) box_weight[b] += column_weight[b * columns + c];
          }
        }
        sums[m].add(k, box_weight, orders, share, log_p);
      }
    }
  }
  std::vector<std::vector<spectrum_row>> out;
  for (const partition_sums& s : sums) out.push_back(s.rows(grid, orders));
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
  for (int k = 0; k < 3; ++k) extent = std::max(extent, high[k] - low[k] + 1);
  box_grid grid{low, {}, kGridShifts};
  for (std::int64_t side = 2; 4 * side <= extent; side *= 2) grid.sides.push_back(side);
  if (grid.sides.size() < 3) {
    return dla::unexpected(dla::error("too small for a spectrum: the perimeter spans " +
                                      std::to_string(extent) +
                                      " sites, and box sides 2, 4 and 8 need at least 32"));
  }
  return grid;
}

std::vector<double> default_orders() {
  std::vector<double> q;
  for (int k = 0; k <= 16; ++k) q.push_back(0.5 * k);
  return q;
}

std::vector<spectrum_row> spectrum_of(std::span<const space::site> sites,
                                      std::span<const double> weight, const box_grid& grid,
                                      std::span<const double> orders) {
  const auto one = [](std::size_t, std::size_t) { return true; };
  return spectra(sites, weight, 1, 1, one, grid, orders).front();
}

spectrum_estimate estimate_spectrum(const probe_counts& counts, const box_grid& grid,
                                    std::span<const double> orders) {
  const std::size_t n = counts.sites.size(), batches = counts.batches;
  std::vector<double> weight(n * batches);
  for (std::size_t i = 0; i < n * batches; ++i) {
    weight[i] = static_cast<double>(counts.batch_hits[i]);
  }
  // Measure 0 is all the probes, measure b + 1 all but batch b's (the
  // jackknife's; none with one batch).
  const std::size_t measures = batches < 2 ? 1 : batches + 1;
  const auto pick = [](std::size_t m, std::size_t c) { return m == 0 || c != m - 1; };
  std::vector<std::vector<spectrum_row>> all =
      spectra(counts.sites, weight, batches, measures, pick, grid, orders);
  spectrum_estimate out;
  out.rows = std::move(all.front());
  out.errors.assign(out.rows.size(), {});
  const double nan = std::numeric_limits<double>::quiet_NaN();
  for (std::size_t j = 0; j < out.rows.size(); ++j) {
    out.errors[j] = {out.rows[j].q, nan, nan, nan, nan};
  }
  if (batches < 2) return out;
  const std::span<const std::vector<spectrum_row>> left_out(all.data() + 1, batches);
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

double box_dimension(std::span<const space::site> points, const box_grid& grid) {
  std::vector<double> log_side, log_n;
  for (std::int64_t side : grid.sides) {
    log_side.push_back(std::log(static_cast<double>(side)));
    const auto grids = corners(points, grid, side);
    double mean = 0;
    for (const auto& corner : grids) {
      mean += std::log(static_cast<double>(assign(points, corner, side).boxes));
    }
    log_n.push_back(-mean / static_cast<double>(grids.size()));
  }
  return slope(log_side, log_n);
}

}  // namespace dla::harmonic
