// D_q: each centre's neighbour counts once, then one power mean per order.
#include "dla/analysis/generalised.hpp"

#include <gsl/gsl_statistics_double.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <string>

#include "dla/analysis/dimension.hpp"
#include "dla/analysis/fit.hpp"
#include "dla/analysis/geometry.hpp"
#include "dla/analysis/neighbour_counts.hpp"

namespace dla::analysis {

namespace {

// M_q(r_k) over the centres c with c % batches == batch (every centre when
// batches is 1): the power mean of order q − 1 of the masses, the centre
// included.
std::vector<double> power_means(const std::vector<std::vector<double>>& table, double q,
                                std::size_t batch, std::size_t batches) {
  const std::size_t k_count = table.empty() ? 0 : table.front().size();
  std::vector<double> out(k_count, 0);
  for (std::size_t k = 0; k < k_count; ++k) {
    double sum = 0, used = 0;
    for (std::size_t c = batch; c < table.size(); c += batches) {
      const double mass = table[c][k] + 1;
      sum += q == 1 ? std::log(mass) : std::pow(mass, q - 1);
      used += 1;
    }
    if (used > 0) out[k] = q == 1 ? std::exp(sum / used) : std::pow(sum / used, 1 / (q - 1));
  }
  return out;
}

std::string order_text(double q) {
  char buffer[48];
  std::snprintf(buffer, sizeof buffer, "q = %g: ", q);
  return buffer;
}

}  // namespace

std::vector<dla::expected<estimate>> estimate_generalised(const real_points& pts,
                                                          std::span<const double> orders,
                                                          std::optional<scale_range> range) {
  std::vector<dla::expected<estimate>> out;
  const std::string name(method_name(method::generalised));
  auto c = detail::choose_sandbox_centres(pts, range ? range->high : 0.0, name);
  if (!c) {
    for (std::size_t i = 0; i < orders.size(); ++i) out.push_back(dla::unexpected(c.error()));
    return out;
  }
  const std::vector<double> radii = detail::log_grid(1, c->top, false);
  const std::vector<std::vector<double>> table = detail::neighbour_table(pts, c->centres, radii);
  const scale_range admissible{kSmallestRadius, c->far / 4};
  // Every order is fitted over one window, the one the rule picks for q = 2
  // (the sandbox's mean mass), so that the orders compare like with like.
  const auto reference =
      detail::fit_series(method::generalised, radii, power_means(table, 2, 0, 1), admissible, range,
                         detail::slope_to_dimension::same, detail::window_rule{});
  const std::optional<scale_range> window =
      reference ? std::optional<scale_range>(reference->range) : range;
  // The admissible grid indices, for each order's window uncertainty.
  std::size_t lo = radii.size(), hi = 0;
  for (std::size_t k = 0; k < radii.size(); ++k) {
    if (radii[k] >= admissible.low * (1 - 1e-12) && radii[k] <= admissible.high * (1 + 1e-12)) {
      lo = std::min(lo, k);
      hi = k;
    }
  }
  for (const double q : orders) {
    auto e = reference ? detail::fit_series(method::generalised, radii, power_means(table, q, 0, 1),
                                            admissible, window, detail::slope_to_dimension::same,
                                            detail::window_rule{})
                       : dla::expected<estimate>(dla::unexpected(reference.error()));
    if (!e) {
      std::string reason = e.error().message;
      const std::string own = name + ": ";
      if (reason.rfind(own, 0) == 0) reason.insert(own.size(), order_text(q));
      out.push_back(dla::unexpected(dla::error(std::move(reason))));
      continue;
    }
    e->window_uncertainty = range || lo > hi
                                ? e->window_uncertainty
                                : detail::window_spread(e->scale, e->measure, e->local_slope, lo,
                                                        hi, detail::slope_to_dimension::same);
    e->q = q;
    e->centres = c->centres.size();
    if (c->sampled) {
      // D_q of each batch of centres over the chosen window; their standard
      // deviation over the square root of the batches.
      std::vector<double> dims;
      for (std::size_t b = 0; b < kBatches; ++b) {
        const std::vector<double> m = power_means(table, q, b, kBatches);
        dims.push_back(detail::fit_line(e->scale, m, e->fit_first, e->fit_last).slope);
      }
      e->sampling_error =
          gsl_stats_sd(dims.data(), 1, dims.size()) / std::sqrt(static_cast<double>(dims.size()));
    }
    detail::widen_interval(e.value());
    detail::add_fit_warnings(e.value(), pts.dim());
    out.push_back(std::move(e));
  }
  return out;
}

std::vector<dla::expected<estimate>> estimate_generalised(const aggregate& a,
                                                          std::span<const double> orders,
                                                          std::optional<scale_range> range) {
  if (auto ok = check_measurable(a); !ok) {
    return std::vector<dla::expected<estimate>>(orders.size(), dla::unexpected(ok.error()));
  }
  return estimate_generalised(to_real_points(a), orders, range);
}

}  // namespace dla::analysis
