// Generalised dimensions D_q from the sandbox's moments: with M_i(r) the
// points within r of centre i (itself included), over the sandbox's random
// centres (sandbox.cpp),
//   ⟨M(r)^(q−1)⟩ ∝ r^((q−1) D_q)   for q ≠ 1,   ⟨log M(r)⟩ = D_1 log r + c,
// so D_q is the slope of log M_q(r) against log r, M_q the power mean of
// order q − 1 of the centres' masses (the geometric mean for q = 1, the
// harmonic for q = 0, the plain mean, the sandbox's, for q = 2). Centres are
// drawn from the points, so the average is over the set's own measure. A
// monofractal has one D_q for every q; a multifractal's falls with q (D_0
// its support's dimension, D_1 the information dimension, D_2 the
// correlation dimension). Every order is fitted over one window, the one the
// sandbox's rule picks for q = 2 among its admissible radii (or the range
// given); the window uncertainty is each order's spread over the flat
// windows of at least a decade, and the batches of centres give the
// sampling error.
#pragma once

#include <optional>
#include <span>
#include <vector>

#include "dla/analysis/real_points.hpp"
#include "dla/analysis/types.hpp"
#include "dla/error/expected.hpp"

namespace dla::analysis {

// The orders measured: q = 0, 1, 2, 3.
inline constexpr double kGeneralisedOrders[] = {0, 1, 2, 3};

// One estimate per order of `orders`, in that order, each with its q (or the
// reason it could not be had, naming the order).
std::vector<dla::expected<estimate>> estimate_generalised(
    const real_points&, std::span<const double> orders = kGeneralisedOrders,
    std::optional<scale_range> range = {});
std::vector<dla::expected<estimate>> estimate_generalised(
    const aggregate&, std::span<const double> orders = kGeneralisedOrders,
    std::optional<scale_range> range = {});

}  // namespace dla::analysis
