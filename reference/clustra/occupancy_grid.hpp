// The dense occupancy grid of clustra's square configurations: one byte per
// lattice cell in a single zero-filled anonymous mapping (2.5 MB for the
// 1600^2 grid). The operating system supplies pages lazily, and no clearing
// pass is needed: a fresh mapping reads as all zeros. The cubic grid is paged
// instead (paged_occupancy_grid.hpp).
#pragma once

#include <cstddef>
#include <cstdint>

namespace clustra {

class OccupancyGrid {
 public:
  OccupancyGrid() = default;
  // Maps `cells` zero bytes; a refused mapping ends the process with
  // "memory allocation of N bytes failed".
  explicit OccupancyGrid(std::size_t cells);
  ~OccupancyGrid();
  OccupancyGrid(const OccupancyGrid&) = delete;
  OccupancyGrid& operator=(const OccupancyGrid&) = delete;
  OccupancyGrid(OccupancyGrid&& other) noexcept;
  OccupancyGrid& operator=(OccupancyGrid&& other) noexcept;

  std::uint8_t get(std::size_t index) const { return static_cast<std::uint8_t>(cells_[index]); }
  void set(std::size_t index, std::uint8_t value) { cells_[index] = Cell{value}; }

  // Every cell back to 0; the pages return to the system.
  void clear();

  std::size_t size() const { return size_; }

 private:
  void release();

  // A byte that is not a character type: stores to cells cannot alias the
  // engine's other members, so the compiler keeps those in registers across a step.
  enum class Cell : std::uint8_t {};

  Cell* cells_ = nullptr;
  std::size_t size_ = 0;
};

}  // namespace clustra
