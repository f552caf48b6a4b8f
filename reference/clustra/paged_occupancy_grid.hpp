// The occupancy grid of clustra's cubic configurations: one byte per lattice
// cell, as OccupancyGrid, but paged. The cells are cut into pages of 4096; a
// directory (mapped lazily, so untouched parts of it cost nothing) holds per
// page where it lives. A page never written is one shared read-only zero page;
// the first nonzero write into a page gives it memory of its own, handed out
// from zero-filled runs of 64 pages mapped at once. The cells thus take memory,
// and address space, only for the pages that were written (a walker writes the
// cells it passes through), so the 1600^3 grid costs what a run's walkers
// visit instead of 4 GB of address space. Memory the system refuses ends the
// process with "memory allocation of N bytes failed" (out_of_memory.hpp).
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace clustra {

class PagedOccupancyGrid {
 public:
  static constexpr unsigned pageBits = 12;
  static constexpr std::size_t pageCells = std::size_t{1} << pageBits;

  PagedOccupancyGrid() = default;
  // `cells` zero bytes.
  explicit PagedOccupancyGrid(std::size_t cells);
  ~PagedOccupancyGrid();
  PagedOccupancyGrid(const PagedOccupancyGrid&) = delete;
  PagedOccupancyGrid& operator=(const PagedOccupancyGrid&) = delete;
  PagedOccupancyGrid(PagedOccupancyGrid&& other) noexcept;
  PagedOccupancyGrid& operator=(PagedOccupancyGrid&& other) noexcept;

  std::uint8_t get(std::size_t index) const {
    return static_cast<std::uint8_t>(pageOf(directory_[index >> pageBits])[index & mask]);
  }
  // A zero written into a page never written is already there and takes no
  // memory.
  void set(std::size_t index, std::uint8_t value) {
    std::uintptr_t& entry = directory_[index >> pageBits];
    if (entry == 0) [[unlikely]] {
      if (value == 0) return;
      entry = materialise(index >> pageBits);
    }
    pageOf(entry)[index & mask] = Cell{value};
  }

  // Every cell back to 0; the pages' memory is given back.
  void clear() noexcept;

  std::size_t size() const { return size_; }
  // Pages with memory of their own.
  std::size_t pagesInUse() const { return owned_.size(); }

 private:
  // A byte that is not a character type: stores to cells cannot alias the
  // engine's other members, so the compiler keeps those in registers across a step.
  enum class Cell : std::uint8_t {};

  static constexpr std::size_t mask = pageCells - 1;
  static constexpr std::size_t runPages = 64;
  static constexpr std::size_t runBytes = runPages * pageCells;

  // Directory entries are the page's address minus the zero page's, so the
  // directory as mapped, all zero, makes every page the zero page.
  static Cell* pageOf(std::uintptr_t entry) {
    return reinterpret_cast<Cell*>(reinterpret_cast<std::uintptr_t>(zeroPage) + entry);
  }
  [[gnu::noinline]] std::uintptr_t materialise(std::size_t page);
  void take(PagedOccupancyGrid& other) noexcept;
  void release() noexcept;

  static const Cell zeroPage[pageCells];

  std::size_t size_ = 0;
  std::size_t entries_ = 0;
  std::uintptr_t* directory_ = nullptr;
  std::vector<std::size_t> owned_;  // directory indexes of the pages with memory
  std::vector<void*> runs_;         // the mapped runs the pages come from
  std::size_t runUsed_ = runPages;  // pages handed out from the newest run
};

}  // namespace clustra
