// The fractal dimension of an aggregate by five methods, each a pure
// function from particles (or a stored box-count table) to an estimate with
// its standard error, window uncertainty, 95 % interval, fitting range, the
// warnings a reader must see and the series behind it.
//
// Methods
// - gyration: R_g(n), the radius of gyration of the first n particles in the
//   order they joined, for n on a logarithmic grid; R_g ∝ n^(1/D), so
//   D = 1 / slope of log R_g against log n. Its standard error is the slope's
//   by the delta method (SE / slope²), its interval the slope's interval
//   inverted. Needs the growth order: a file whose rows fail the growth-order
//   test (growth_order.hpp) gets no estimate, with the reason.
// - mass-radius: M(r), the particles within distance r of the seed (or of the
//   centre of mass on request), for r on a logarithmic grid; M ∝ r^D. Warns
//   (centre-not-seed) when the first row lies more than half a radius of
//   gyration from the centre of mass.
// - correlation: C(r), the share of pairs closer than r; C ∝ r^D. Needs only
//   the points: the method for unordered sets.
// - sandbox: M(r) averaged over random centres in the inner half; M ∝ r^D.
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
//    scale: gyration n ≥ N/30 (within 10..100) with R_g(n) ≥ 2 lattice
//    spacings, up to all N particles; mass-radius 3 ≤ r ≤ R/2, R the largest distance of a particle
//    from the centre (the outer half is the still-growing rim); box counting
//    2 ≤ s ≤ E/4, E the largest extent of the aggregate along an axis (for a
//    table, the largest w); correlation 4 ≤ r ≤ E/8; sandbox 2 ≤ r ≤ R/4
//    (R about the centre of mass).
// 2. The local slope at a scale is the least-squares slope over the two grid
//    points either side of it (five, one decade, for gyration and
//    correlation).
// 3. Among the windows of consecutive admissible scales with at least six
//    points (all of them when fewer are admissible), the fit uses the widest
//    in log scale whose local slopes (those whose points are all admissible)
//    stay within 10 % of the window's fitted slope; among equally wide ones,
//    the one with the smaller standard error of the slope, then the one at
//    smaller scales. When no window is flat, all admissible scales (and the
//    warning no-flat-window).
// 4. The window uncertainty is the standard deviation of D over every flat
//    window of at least one decade among the admissible scales; the interval
//    is widened to sqrt(fit² + (2 window)² + (2 sampling)²) each side.
// An explicit range replaces steps 1–3: every grid scale in it is fitted.
//
// Warnings (code, then a sentence): outside-dimension (D outside [0, d]),
// low-r2 (R² below 0.99), short-fit (fewer than five points or less than one
// decade), no-flat-window, centre-not-seed.
//
// Errors say why a method could not be applied (no particles, one particle,
// all in one cell, too few scales to fit, no power law), never a number that
// looks like a result.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

#include "dla/analysis/geometry.hpp"
#include "dla/analysis/real_points.hpp"
#include "dla/analysis/types.hpp"
#include "dla/error/expected.hpp"

namespace dla::analysis {

dla::expected<estimate> estimate_gyration(const aggregate&, std::optional<scale_range> range = {});
// The same for particles with real coordinates (off the lattice), in join
// order; their order is taken as the growth order.
dla::expected<estimate> estimate_gyration(const real_points&,
                                          std::optional<scale_range> range = {});

// The point mass-radius distances are measured from.
enum class about { seed, centre_of_mass };

dla::expected<estimate> estimate_mass_radius(const aggregate&,
                                             std::optional<scale_range> range = {},
                                             about from = about::seed);

dla::expected<estimate> estimate_box_counting(const aggregate&,
                                              std::optional<scale_range> range = {});
dla::expected<estimate> estimate_box_counting(std::span<const box_count_row> table,
                                              std::optional<scale_range> range = {});

// Correlation: every pair counted up to kExactCorrelation points, else the
// pairs of kCorrelationCentres random points (seeded with kCentreSeed, so the
// same file reads the same); fitted for kCorrelationSmallest <= r <= E /
// kCorrelationOuter, E the largest extent along an axis (below 4 spacings
// the lattice's discrete shells of neighbours still show).
inline constexpr std::size_t kExactCorrelation = 10000;
inline constexpr std::size_t kCorrelationCentres = 1000;
inline constexpr double kCorrelationSmallest = 4;
inline constexpr double kCorrelationOuter = 8;
// Sandbox: kSandboxCentres random points of the inner half.
inline constexpr std::size_t kSandboxCentres = 1000;
// The sandbox's smallest radius, and what both share.
inline constexpr double kSmallestRadius = 2;
inline constexpr std::size_t kBatches = 10;
inline constexpr std::uint64_t kCentreSeed = 1;

dla::expected<estimate> estimate_correlation(const real_points&,
                                             std::optional<scale_range> range = {});
dla::expected<estimate> estimate_correlation(const aggregate&,
                                             std::optional<scale_range> range = {});
dla::expected<estimate> estimate_sandbox(const real_points&, std::optional<scale_range> range = {});
dla::expected<estimate> estimate_sandbox(const aggregate&, std::optional<scale_range> range = {});

}  // namespace dla::analysis
