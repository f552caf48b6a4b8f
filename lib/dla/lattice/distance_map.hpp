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

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>

#include "dla/lattice/nd_point.hpp"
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

namespace dla::lattice {

// cubic_distance_map: the same bound for the cubic lattice's window, kept per
// block of kBlock^3 cells: a block's entry bounds the distance from every
// cell of the block, so one byte stands for 64 cells.
class cubic_distance_map {
 public:
  static constexpr std::int32_t kReach = 32;
  static constexpr std::int32_t kBlock = 4;

  explicit cubic_distance_map(std::uint32_t grid_size)
      : size_(grid_size),
        half_(grid_size >> 1),
        blocks_((grid_size + kBlock - 1) / kBlock),
        near_(std::uint64_t{blocks_} * blocks_ * blocks_) {}

  bool in_window(const nd_point<3>& p) const {
    for (std::int32_t c : p.r) {
      if (static_cast<std::uint32_t>(c) + half_ >= size_) return false;
    }
    return true;
  }

  // min(kReach, L1 distance from p's block to the nearest point added), a
  // lower bound on p's own distance; p inside the window.
  std::int32_t distance(const nd_point<3>& p) const {
    std::uint64_t index = 0;
    for (std::size_t k = 3; k-- > 0;) {
      index = index * blocks_ + (static_cast<std::uint32_t>(p.r[k]) + half_) / kBlock;
    }
    return kReach - std::int32_t{near_[index]};
  }

  // Records a particle at p, anywhere on the lattice.
  void add(const nd_point<3>& p) {
    std::array<std::int64_t, 3> q{};
    std::array<std::int64_t, 3> low{};
    std::array<std::int64_t, 3> high{};
    for (std::size_t k = 0; k < 3; ++k) {
      q[k] = std::int64_t{p.r[k]} + half_;
      low[k] = std::max<std::int64_t>(0, floor_div(q[k] - (kReach - 1), kBlock));
      high[k] =
          std::min<std::int64_t>(std::int64_t{blocks_} - 1, floor_div(q[k] + kReach - 1, kBlock));
    }
    // The L1 distance from q to the block's box along one axis.
    const auto gap = [&q](std::size_t k, std::int64_t block) {
      const std::int64_t first = block * kBlock;
      const std::int64_t last = first + kBlock - 1;
      return q[k] < first ? first - q[k] : (q[k] > last ? q[k] - last : 0);
    };
    for (std::int64_t z = low[2]; z <= high[2]; ++z) {
      const std::int64_t gz = gap(2, z);
      for (std::int64_t y = low[1]; y <= high[1]; ++y) {
        const std::int64_t gyz = gz + gap(1, y);
        if (gyz >= kReach) continue;
        const std::uint64_t row = (static_cast<std::uint64_t>(z) * blocks_ + y) * blocks_;
        for (std::int64_t x = low[0]; x <= high[0]; ++x) {
          const std::int64_t d = gyz + gap(0, x);
          if (d >= kReach) continue;
          std::uint8_t& entry = near_[row + static_cast<std::uint64_t>(x)];
          const auto value = static_cast<std::uint8_t>(kReach - d);
          if (entry < value) entry = value;
        }
      }
    }
  }

 private:
  static std::int64_t floor_div(std::int64_t a, std::int64_t b) {
    return a >= 0 ? a / b : -((-a + b - 1) / b);
  }

  std::uint32_t size_;
  std::uint32_t half_;
  std::uint32_t blocks_;
  ZeroedCells<std::uint8_t> near_;
};

}  // namespace dla::lattice
