// square_distance_map: for every cell of the square lattice's window, a lower
// bound on its lattice (L1) distance to the nearest particle, capped at
// `kReach`. The engine's fast path (engine/fast_walk.hpp) reads it to know how
// many steps a walker can take without a single cell read: a walker at
// distance d cannot reach a cell next to the aggregate in d - 2 steps.
//
// One byte per cell, the same window and index as square_lattice, so it costs
// exactly what the cells cost. The byte holds kReach minus the distance
// (0: kReach or farther), so a fresh, zero-filled map means "nothing near".
#pragma once

#include <cstdint>

#include "dla/lattice/square_point.hpp"
#include "dla/lattice/zeroed_cells.hpp"

namespace dla::lattice {

class square_distance_map {
 public:
  // Distances are known up to this; farther cells read as kReach. A join
  // rewrites the 2 kReach^2 cells of its diamond.
  static constexpr std::int32_t kReach = 64;

  // The window of square_lattice(grid_size); a negative size is taken as 0.
  explicit square_distance_map(std::int32_t grid_size)
      : size_(grid_size < 0 ? 0 : grid_size),
        half_(size_ / 2),
        near_(static_cast<std::uint64_t>(size_) * static_cast<std::uint64_t>(size_)) {}

  // The bound at a position inside the window: min(kReach, L1 distance to the
  // nearest point added).
  std::int32_t distance(square_point p) const { return kReach - std::int32_t{near_[index_of(p)]}; }

  // Records a particle at p, anywhere on the lattice: every cell of the
  // window within kReach of it gets its distance, so the bounds hold for
  // particles outside the window too.
  void add(square_point p) {
    const std::int64_t px = std::int64_t{p.x} + half_;
    const std::int64_t py = std::int64_t{p.y} + half_;
    for (std::int64_t dy = -(kReach - 1); dy <= kReach - 1; ++dy) {
      const std::int64_t y = py + dy;
      if (y < 0 || y >= size_) continue;
      const std::int64_t row_reach = kReach - (dy < 0 ? -dy : dy);  // near value at dx = 0
      const std::int64_t low = px - (row_reach - 1) < 0 ? 0 : px - (row_reach - 1);
      const std::int64_t high = px + (row_reach - 1) >= size_ ? size_ - 1 : px + (row_reach - 1);
      std::uint8_t* row = &near_[static_cast<std::uint64_t>(y * size_)];
      for (std::int64_t x = low; x <= high; ++x) {
        const std::int64_t dx = x - px;
        const auto value = static_cast<std::uint8_t>(row_reach - (dx < 0 ? -dx : dx));
        if (row[x] < value) row[x] = value;
      }
    }
  }

  // Whether p has a cell in the map's window.
  bool in_window(square_point p) const {
    return static_cast<std::uint32_t>(p.x) + static_cast<std::uint32_t>(half_) <
               static_cast<std::uint32_t>(size_) &&
           static_cast<std::uint32_t>(p.y) + static_cast<std::uint32_t>(half_) <
               static_cast<std::uint32_t>(size_);
  }

 private:
  std::uint64_t index_of(square_point p) const {
    return static_cast<std::uint64_t>(std::int64_t{p.y} + half_) *
               static_cast<std::uint64_t>(size_) +
           static_cast<std::uint64_t>(std::int64_t{p.x} + half_);
  }

  std::int32_t size_;
  std::int32_t half_;
  ZeroedCells<std::uint8_t> near_;
};

}  // namespace dla::lattice
