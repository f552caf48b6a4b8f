// Lacunarity by the gliding box (Allain and Cloitre): a box of side r is
// moved one cell at a time over every position inside the smallest square
// (cube in 3D) that holds the aggregate, anchored at its lowest corner; with
// s the particles in the box at one position,
//   Λ(r) = ⟨s²⟩ / ⟨s⟩²   over all (L − r + 1)^d positions.
// Λ = 1 means every box holds the same mass (a filled square or cube);
// gaps at the scale r raise it. On one box side it is exactly L^d / N for a
// set of N distinct cells in a square of side L. A fractal's Λ(r) falls
// about as r^(D − d); uncorrelated points at density p follow
// 1 + (1 − p) / (p r^d). It is a curve, not a dimension: no fit.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "dla/analysis/types.hpp"
#include "dla/error/expected.hpp"

namespace dla::analysis {

struct lacunarity_row {
  double side = 0;          // the box side r, in lattice spacings
  double lambda = 0;        // Λ(r)
  double mean_mass = 0;     // ⟨s⟩, the mean particles in a box
  std::uint64_t boxes = 0;  // the box positions averaged over, (L − r + 1)^d
};

struct lacunarity_table {
  std::int64_t region = 0;  // L, the side of the square or cube the box glides over
  std::vector<lacunarity_row> rows;
};

// The gliding box costs one pass over the region's L^d cells per box side, so
// regions of more cells than this are refused.
inline constexpr std::uint64_t kMaxLacunarityCells = std::uint64_t{1} << 28;

// Box sides on the integer logarithmic grid of ten per decade from 1 to L/4
// (at least the side 1). Particles in the same cell each count.
dla::expected<lacunarity_table> measure_lacunarity(const aggregate&);

}  // namespace dla::analysis
