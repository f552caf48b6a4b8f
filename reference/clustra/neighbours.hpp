// The lattice neighbourhoods of clustra's configurations: the 26-neighbour
// offset table and, per step direction, the grid-index distance and the
// coordinate change, as constant tables. The walker's direction is random, so
// the step reads these tables instead of branching on the direction (a branch
// on it would be mispredicted every other step).
#pragma once

#include <cstddef>
#include <cstdint>

#include "clustra/config.hpp"

namespace clustra::neighbours {

inline constexpr int gridSize = 1600;

// Index distance between neighbouring cells along each axis; the last axis is innermost.
constexpr std::ptrdiff_t axisStride(int axis) {
  std::ptrdiff_t s = 1;
  for (int k = axis + 1; k < config::dim; ++k) s *= gridSize;
  return s;
}

// Face directions: 2a is +1 along axis a, 2a + 1 is -1 along it.
constexpr std::ptrdiff_t faceCellOffset(int dir) {
  return dir % 2 == 0 ? axisStride(dir / 2) : -axisStride(dir / 2);
}

// The 26 neighbours: the six faces first, then the other vectors of {-1, 0, 1}^3
// in increasing lexicographic order.
inline constexpr double mooreOffsets[26][3] = {
    {+1, 0, 0},  {-1, 0, 0},   {0, +1, 0},   {0, -1, 0},  {0, 0, +1},   {0, 0, -1},  {-1, -1, -1},
    {-1, -1, 0}, {-1, -1, +1}, {-1, 0, -1},  {-1, 0, +1}, {-1, +1, -1}, {-1, +1, 0}, {-1, +1, +1},
    {0, -1, -1}, {0, -1, +1},  {0, +1, -1},  {0, +1, +1}, {+1, -1, -1}, {+1, -1, 0}, {+1, -1, +1},
    {+1, 0, -1}, {+1, 0, +1},  {+1, +1, -1}, {+1, +1, 0}, {+1, +1, +1}};

struct StepTable {
  // Grid-index distance of the step.
  std::ptrdiff_t cell[config::stepDirections];
  // Face steps: the signed unit added along the axis that changes.
  double delta[config::stepDirections];
  // Face steps: all ones on the coordinate that changes, zero on the others.
  std::uint64_t changes[config::stepDirections][config::dim];
};

inline constexpr StepTable steps = [] {
  StepTable t{};
  for (int d = 0; d < config::stepDirections; ++d) {
    if constexpr (config::mooreSteps) {
      for (int k = 0; k < config::dim; ++k)
        t.cell[d] += static_cast<std::ptrdiff_t>(mooreOffsets[d][k]) * axisStride(k);
    } else {
      t.cell[d] = faceCellOffset(d);
      t.delta[d] = d % 2 == 0 ? 1.0 : -1.0;
      for (int k = 0; k < config::dim; ++k) t.changes[d][k] = k == d / 2 ? ~std::uint64_t{0} : 0;
    }
  }
  return t;
}();

// Grid-index distances of the face neighbours, examined by the contact test.
struct ContactTable {
  std::ptrdiff_t cell[config::contactDirections];
};
inline constexpr ContactTable contacts = [] {
  ContactTable c{};
  for (int d = 0; d < config::contactDirections; ++d) c.cell[d] = faceCellOffset(d);
  return c;
}();

}  // namespace clustra::neighbours
