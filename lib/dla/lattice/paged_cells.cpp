// The memory behind PagedCells: the directory and the runs of pages as lazily
// mapped, zero-filled regions; a refusal of either is the process's
// out-of-memory report.
#include "dla/lattice/paged_cells.hpp"

#include <sys/mman.h>

#include <cstdint>

#include "dla/memory/allocation_failure.hpp"

namespace dla::lattice::paged_detail {

std::uintptr_t* map_directory(std::uint64_t entries) {
  if (entries > SIZE_MAX / sizeof(std::uintptr_t)) dla::memory::allocation_failed(UINT64_MAX);
  const std::size_t bytes = entries * sizeof(std::uintptr_t);
  // Anonymous private pages read as zero until written; untouched parts of the
  // directory take no memory.
  void* data = mmap(nullptr, bytes, PROT_READ | PROT_WRITE,
                    MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
  if (data == MAP_FAILED) dla::memory::allocation_failed(bytes);
  return static_cast<std::uintptr_t*>(data);
}

void unmap_directory(std::uintptr_t* directory, std::uint64_t entries) noexcept {
  munmap(directory, entries * sizeof(std::uintptr_t));
}

void* map_pages(std::size_t bytes) {
  void* data = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (data == MAP_FAILED) dla::memory::allocation_failed(bytes);
  return data;
}

void unmap_pages(void* pages, std::size_t bytes) noexcept {
  munmap(pages, bytes);
}

}  // namespace dla::lattice::paged_detail
