// The fractal dimension of an aggregate by five methods (gyration,
// mass-radius, correlation, sandbox, box counting), each a pure function from
// particles (or a stored box-count table) to an estimate with its standard
// error, window uncertainty, 95 % interval, fitting range, the warnings a
// reader must see and the series behind it; or an error that says why the
// method could not be applied, never a number that looks like a result. How
// each method measures, how the fitting range is chosen and what each warning
// means: docs/dimension-methods.md. The generalised dimensions D_q from the
// sandbox's moments are in generalised.hpp, the gliding box's lacunarity in
// lacunarity.hpp.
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
// order; their rows face the same growth-order test.
dla::expected<estimate> estimate_gyration(const real_points&,
                                          std::optional<scale_range> range = {});

// The point mass-radius distances are measured from.
enum class about { seed, centre_of_mass };

dla::expected<estimate> estimate_mass_radius(const aggregate&,
                                             std::optional<scale_range> range = {},
                                             about from = about::seed);
// The same off the lattice: distances in particle diameters from the first
// row (a continuum run's seed) or the centre of mass.
dla::expected<estimate> estimate_mass_radius(const real_points&,
                                             std::optional<scale_range> range = {},
                                             about from = about::seed);

dla::expected<estimate> estimate_box_counting(const aggregate&,
                                              std::optional<scale_range> range = {});
// The same off the lattice: boxes of side s particle diameters, a particle in
// the box that holds its centre.
dla::expected<estimate> estimate_box_counting(const real_points&,
                                              std::optional<scale_range> range = {});
dla::expected<estimate> estimate_box_counting(std::span<const box_count_row> table,
                                              std::optional<scale_range> range = {});

// Correlation: every pair counted up to kExactCorrelation points, else the
// pairs of kCorrelationCentres random points (seeded with kCentreSeed, so the
// same file reads the same); fitted for kCorrelationSmallest s <= r <= E /
// kCorrelationOuter, E the largest extent along an axis and s the median
// distance of a point to its nearest neighbour, at least 1 (below 4 spacings
// the discrete shells of neighbours still show).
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
