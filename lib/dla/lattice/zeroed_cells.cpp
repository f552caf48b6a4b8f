// The page mapping behind ZeroedCells.
#include "dla/lattice/zeroed_cells.hpp"

#include <sys/mman.h>

namespace dla::lattice::detail {

void* map_zeroed(std::size_t bytes) {
  // Anonymous private pages are zero-filled by the kernel on first touch.
  void* data = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (data == MAP_FAILED) dla::memory::allocation_failed(bytes);
  return data;
}

void unmap(void* data, std::size_t bytes) noexcept {
  munmap(data, bytes);
}

}  // namespace dla::lattice::detail
