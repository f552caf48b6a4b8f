#include "clustra/occupancy_grid.hpp"

#include <sys/mman.h>

#include <utility>

#include "clustra/out_of_memory.hpp"

namespace clustra {

OccupancyGrid::OccupancyGrid(std::size_t cells) : size_(cells) {
  // MAP_NORESERVE: no swap is reserved for pages a run never touches.
  void* p = mmap(nullptr, cells, PROT_READ | PROT_WRITE,
                 MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
  if (p == MAP_FAILED) outOfMemory(cells);
  cells_ = static_cast<Cell*>(p);
}

OccupancyGrid::~OccupancyGrid() {
  release();
}

OccupancyGrid::OccupancyGrid(OccupancyGrid&& other) noexcept
    : cells_(std::exchange(other.cells_, nullptr)), size_(std::exchange(other.size_, 0)) {}

OccupancyGrid& OccupancyGrid::operator=(OccupancyGrid&& other) noexcept {
  if (this != &other) {
    release();
    cells_ = std::exchange(other.cells_, nullptr);
    size_ = std::exchange(other.size_, 0);
  }
  return *this;
}

void OccupancyGrid::clear() {
  // On a private anonymous mapping, dropping the pages makes them read as zero again.
  if (cells_ != nullptr) madvise(cells_, size_, MADV_DONTNEED);
}

void OccupancyGrid::release() {
  if (cells_ != nullptr) munmap(cells_, size_);
  cells_ = nullptr;
  size_ = 0;
}

}  // namespace clustra
