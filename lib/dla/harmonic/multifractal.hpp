// The multifractal spectrum of a measure on lattice sites, as pure functions.
//
// Convention: the measure is coarse-grained on a grid of boxes of side ε
// (p_j: the measure in box j, normalised to total 1), and
//   Σ_j p_j^q ∝ ε^τ(q)
// (ln Σ p^q averaged over grids shifted by fractions of ε, see box_grid),
// so that τ(0) = −D (minus the box-counting dimension of the measure's
// support), τ(1) = 0, D_q = τ(q) / (q − 1), and D_1 (the information
// dimension) is the slope of Σ_j p_j ln p_j against ln ε. For the growth
// probabilities of 2D DLA, Makarov's theorem gives D_1 = 1 and Halsey's
// electrostatic law τ(3) = D (D_3 = D / 2).
//
// f(α) comes from the direct method of Chhabra and Jensen: with
// μ_j(q) = p_j^q / Σ_k p_k^q, α(q) is the slope of Σ μ_j ln p_j and f(q) that
// of Σ μ_j ln μ_j against ln ε, which is the Legendre transform
// f = q α − τ without differentiating τ numerically.
//
// Every slope is an ordinary least-squares line (GSL) over the grid's sides.
// The errors from the finite number of probes are jackknife errors over the
// batches of a probe run: the spectrum is computed again with each batch
// left out, and the spread of those estimates gives the standard error.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "dla/error/expected.hpp"
#include "dla/harmonic/probe_run.hpp"
#include "dla/space/aggregate.hpp"

namespace dla::harmonic {

// Boxes [origin − m + i ε, origin − m + (i + 1) ε) along every axis, for
// each side ε, on `shifts` grids per axis: m = ⌊k ε / shifts⌋ for
// k = 0 … shifts − 1 (the distinct values), every combination over the axes
// the sites span. Each side's partition sums are the means over its grids.
struct box_grid {
  std::array<std::int64_t, 3> origin{};
  std::vector<std::int64_t> sides;
  int shifts = 1;
};

// The grid positions per axis of the default grid. One grid is not enough:
// Σ p^q at large q is carried by a handful of tips, and whether a box edge
// splits a tip moves it by a large factor, so τ(3) of one grid on a
// 10,000-particle aggregate swings by ±0.1 with where the grid starts (and
// differs between the aggregate and its mirror image). Four positions per
// axis bring that spread under 0.01.
inline constexpr int kGridShifts = 4;

// The sides 2, 4, 8, … up to a quarter of the sites' largest extent along an
// axis, with the grid's corner at the sites' lowest corner and kGridShifts
// positions per axis. Refuses sites too small for three sides (an extent
// below 32).
dla::expected<box_grid> default_grid(std::span<const space::site> sites);

// The orders q of the spectrum: 0 to 8 by 0.5. Negative orders are left out:
// they are ruled by the least-visited boxes, deep in the fjords, whose
// probabilities a finite number of probes cannot sample.
std::vector<double> default_orders();

struct spectrum_row {
  double q = 0, tau = 0, dq = 0, alpha = 0, f = 0;
};

// The spectrum of the measure with `weight[i]` (≥ 0, not all 0) on site i.
std::vector<spectrum_row> spectrum_of(std::span<const space::site> sites,
                                      std::span<const double> weight, const box_grid& grid,
                                      std::span<const double> orders);

struct spectrum_estimate {
  std::vector<spectrum_row> rows;    // from all the probes
  std::vector<spectrum_row> errors;  // their jackknife standard errors (q: the order)
};

// The spectrum of a probe run's hits with its errors (NaN with one batch).
spectrum_estimate estimate_spectrum(const probe_counts& counts, const box_grid& grid,
                                    std::span<const double> orders);

// The box-counting dimension of `points` on the same grids: the slope of
// −ln N(ε) against ln ε, N the boxes holding a point (ln N averaged over the
// side's grids, as the partition sums are).
double box_dimension(std::span<const space::site> points, const box_grid& grid);

}  // namespace dla::harmonic
