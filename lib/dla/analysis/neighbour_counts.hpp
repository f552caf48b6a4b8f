// Counting, for a set of centres, the points within each radius of a grid:
// the one kernel of the correlation integral (every point or random points as
// centres) and of the sandbox (random centres away from the edge). Pairs are
// found through a cell grid of cells as wide as the largest radius, so a
// centre looks only at its own and the neighbouring cells.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "dla/analysis/fit.hpp"
#include "dla/analysis/real_points.hpp"
#include "dla/error/expected.hpp"

namespace dla::analysis::detail {

// Per centre, the points other than the centre itself within each radius
// (distance <= radius); radii increasing and positive. counts[b][k] adds
// these counts over the centres of batch b (the i-th centre in batch
// i % batches) for radius k, and centres[b][k] how many centres contributed:
// a centre contributes only to the radii up to its reach (reach[i] for the
// i-th centre; every radius when `reach` is empty). nearest[i] is the i-th
// centre's distance to its nearest other point, infinity when none lies
// within the largest radius.
struct neighbour_sums {
  std::vector<std::vector<double>> counts, centres;
  std::vector<double> nearest;
};

neighbour_sums count_neighbours(const real_points& points, std::span<const std::size_t> centres,
                                std::span<const double> radii, std::size_t batches,
                                std::span<const double> reach = {});

// Per centre (in the order given), the points other than it within each
// radius: table[c][k]; for estimators that need each centre's counts, not
// only their sums.
std::vector<std::vector<double>> neighbour_table(const real_points& points,
                                                 std::span<const std::size_t> centres,
                                                 std::span<const double> radii);

// The estimate from neighbour sums over `centres` centres:
// measure(r) = (counts / contributing centres + `plus`) / `per`, fitted like
// every series (slope = dimension); with `sampled`, the batches' spread of D
// in the chosen window gives the sampling error, which joins the interval.
// `dim` for the warnings; `rule` how the window is chosen (fit.hpp).
dla::expected<estimate> fit_neighbour_sums(method which, const neighbour_sums& sums,
                                           std::vector<double> radii, std::size_t centres,
                                           double plus, double per, scale_range admissible,
                                           std::optional<scale_range> explicit_range, bool sampled,
                                           int dim, window_rule rule);

// The sandbox's centres: up to kSandboxCentres random points (seeded with
// kCentreSeed) within half of `far`, the largest distance of a point from the
// centre of mass; `sampled` when more points lie there than were drawn; `top`
// the largest radius to count, far / 4 or `wanted_top` if larger. Errors
// name the method `name`.
struct sandbox_centres {
  std::vector<std::size_t> centres;
  double far = 0, top = 0;
  bool sampled = false;
};

dla::expected<sandbox_centres> choose_sandbox_centres(const real_points& points, double wanted_top,
                                                      std::string_view name);

// `count` distinct indices below `n`, drawn without replacement from a
// xoshiro256++ stream of `seed`, in increasing order (all of them when
// count >= n).
std::vector<std::size_t> random_indices(std::size_t n, std::size_t count, std::uint64_t seed);

}  // namespace dla::analysis::detail
