// The fractal dimension of an aggregate by three methods, each a pure
// function from particles (or a stored box-count table) to an estimate with
// its standard error, 95 % interval, fitting range and the series behind it.
//
// Methods
// - gyration: R_g(n), the radius of gyration of the first n particles in the
//   order they joined, for n on a logarithmic grid; R_g ∝ n^(1/D), so
//   D = 1 / slope of log R_g against log n. Its standard error is the slope's
//   by the delta method (SE / slope²), its interval the slope's interval
//   inverted. Needs the growth order.
// - mass-radius: M(r), the particles within distance r of the seed (or of the
//   centre of mass on request), for r on a logarithmic grid; M ∝ r^D.
// - box-counting: N(s), the boxes of side s (squares on the square lattice,
//   cubes on the cubic one) that hold a particle, for integer s on a
//   logarithmic grid, averaged over four grid offsets (0, s/4, s/2, 3s/4
//   along every axis); N ∝ s^-D. Boxes that stick out of the bounding box
//   are not counted; the count of those inside is scaled up by the volume
//   ratio (E/s per axis over the boxes inside along it), which removes the
//   edge bias of partly filled boxes (without it a filled square reads 1.9).
//   From a stored table, its rows are taken as they are (w need not be
//   monotone, integer or at least 1) and averaged in log w and log N within
//   each tenth of a decade of w, so that every decade weighs the same in the
//   fit however many rows it holds.
//
// Every series has ten scales per decade. A fit is the least-squares line of
// log10 measure against log10 scale (GSL); the standard error is the slope's
// from the scatter of the points about the line, the 95 % interval uses the
// Student t quantile with points - 2 degrees of freedom. Neighbouring points
// of a series share most of their particles, so this error describes the fit
// to one aggregate; aggregates grown from other seeds scatter more than it.
//
// Fitting range, when no range is given
// 1. Admissible scales leave out the lattice scale and the aggregate's outer
//    scale: gyration n ≥ 10 with R_g(n) ≥ 2 lattice spacings, up to all
//    particles; mass-radius 3 ≤ r ≤ R/2, R the largest distance of a particle
//    from the centre (the outer half is the still-growing rim); box counting
//    2 ≤ s ≤ E/4, E the largest extent of the aggregate along an axis (for a
//    table, the largest w).
// 2. The local slope at a scale is the least-squares slope over the two grid
//    points either side of it.
// 3. Among the windows of consecutive admissible scales with at least six
//    points (all of them when fewer are admissible), the fit uses the widest
//    in log scale whose local slopes (those whose points are all admissible)
//    stay within 10 % of the window's fitted slope; among equally wide ones,
//    the one with the smaller standard error of the slope, then the one at
//    smaller scales. When no window is flat, all admissible scales.
// An explicit range replaces all of this: every grid scale in it is fitted.
//
// Errors say why a method could not be applied (no particles, one particle,
// all in one cell, too few scales to fit, no power law), never a number that
// looks like a result.
#pragma once

#include <optional>
#include <span>

#include "dla/analysis/geometry.hpp"
#include "dla/analysis/types.hpp"
#include "dla/error/expected.hpp"

namespace dla::analysis {

dla::expected<estimate> estimate_gyration(const aggregate&, std::optional<scale_range> range = {});

// The point mass-radius distances are measured from.
enum class about { seed, centre_of_mass };

dla::expected<estimate> estimate_mass_radius(const aggregate&,
                                             std::optional<scale_range> range = {},
                                             about from = about::seed);

dla::expected<estimate> estimate_box_counting(const aggregate&,
                                              std::optional<scale_range> range = {});
dla::expected<estimate> estimate_box_counting(std::span<const box_count_row> table,
                                              std::optional<scale_range> range = {});

}  // namespace dla::analysis
