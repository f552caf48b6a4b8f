// The memory behind PagedOccupancyGrid: the directory and the runs of pages as
// lazily mapped, zero-filled regions; a refusal of either is the process's
// out-of-memory report.
#include "clustra/paged_occupancy_grid.hpp"

#include <sys/mman.h>

#include <cstdint>
#include <utility>

#include "clustra/out_of_memory.hpp"

namespace clustra {

const PagedOccupancyGrid::Cell PagedOccupancyGrid::zeroPage[pageCells] = {};

namespace {

void* mapZeroed(std::size_t bytes, int extraFlags) {
  void* p =
      mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | extraFlags, -1, 0);
  if (p == MAP_FAILED) outOfMemory(bytes);
  return p;
}

}  // namespace

PagedOccupancyGrid::PagedOccupancyGrid(std::size_t cells)
    : size_(cells), entries_((cells + pageCells - 1) >> pageBits) {
  if (entries_ == 0) return;
  if (entries_ > SIZE_MAX / sizeof(std::uintptr_t)) outOfMemory(UINT64_MAX);
  // MAP_NORESERVE: no swap is reserved for directory pages a run never touches.
  directory_ =
      static_cast<std::uintptr_t*>(mapZeroed(entries_ * sizeof(std::uintptr_t), MAP_NORESERVE));
}

PagedOccupancyGrid::~PagedOccupancyGrid() {
  release();
}

PagedOccupancyGrid::PagedOccupancyGrid(PagedOccupancyGrid&& other) noexcept {
  take(other);
}

PagedOccupancyGrid& PagedOccupancyGrid::operator=(PagedOccupancyGrid&& other) noexcept {
  if (this != &other) {
    release();
    take(other);
  }
  return *this;
}

void PagedOccupancyGrid::clear() noexcept {
  for (std::size_t page : owned_) directory_[page] = 0;
  owned_.clear();
  for (void* run : runs_) munmap(run, runBytes);
  runs_.clear();
  runUsed_ = runPages;
}

std::uintptr_t PagedOccupancyGrid::materialise(std::size_t page) {
  owned_.reserve(owned_.size() + 1);  // first, so that nothing fails half-way
  if (runUsed_ == runPages) {
    // Pages side by side in the order they are first written, one mapping per
    // 64: only the pages handed out are ever touched, so the rest of the
    // newest run costs address space, no memory.
    runs_.reserve(runs_.size() + 1);
    runs_.push_back(mapZeroed(runBytes, 0));
    runUsed_ = 0;
  }
  char* memory = static_cast<char*>(runs_.back()) + runUsed_ * pageCells;
  ++runUsed_;
  owned_.push_back(page);
  return reinterpret_cast<std::uintptr_t>(memory) - reinterpret_cast<std::uintptr_t>(zeroPage);
}

void PagedOccupancyGrid::take(PagedOccupancyGrid& other) noexcept {
  size_ = std::exchange(other.size_, 0);
  entries_ = std::exchange(other.entries_, 0);
  directory_ = std::exchange(other.directory_, nullptr);
  owned_ = std::move(other.owned_);
  other.owned_.clear();
  runs_ = std::move(other.runs_);
  other.runs_.clear();
  runUsed_ = std::exchange(other.runUsed_, runPages);
}

void PagedOccupancyGrid::release() noexcept {
  if (directory_ == nullptr) return;
  clear();
  munmap(directory_, entries_ * sizeof(std::uintptr_t));
  directory_ = nullptr;
  size_ = 0;
}

}  // namespace clustra
