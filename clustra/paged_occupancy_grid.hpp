// The occupancy grid of clustra's cubic configurations: one byte per lattice
// cell, as OccupancyGrid, but paged. The cells take memory, and address space,
// only for the pages that were written (a walker writes the cells it passes
// through), and reads of a page never written see zeros, so the 1600^3 grid
// costs what a run's walkers visit instead of 4 GB of address space.
#pragma once

#include <cstddef>
#include <cstdint>

#include "dla/paged/paged_cells.hpp"

namespace clustra {

class PagedOccupancyGrid {
 public:
  PagedOccupancyGrid() = default;
  // `cells` zero bytes. Memory the system refuses ends the process with
  // "memory allocation of N bytes failed".
  explicit PagedOccupancyGrid(std::size_t cells) : cells_(cells) {}

  std::uint8_t get(std::size_t index) const { return static_cast<std::uint8_t>(cells_[index]); }
  // A zero written into a page never written takes no memory.
  void set(std::size_t index, std::uint8_t value) { cells_.store(index, Cell{value}); }

  // Every cell back to 0; the pages' memory is given back.
  void clear() { cells_.clear(); }

  std::size_t size() const { return cells_.size(); }
  // Pages with memory of their own.
  std::size_t pages_in_use() const { return cells_.pages_in_use(); }

 private:
  // A byte that is not a character type: stores to cells cannot alias the
  // engine's other members, so the compiler keeps those in registers across a step.
  enum class Cell : std::uint8_t {};

  dla::PagedCells<Cell> cells_;
};

}  // namespace clustra
