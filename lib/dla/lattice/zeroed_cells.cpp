// The page mapping behind ZeroedCells and the report of a refused
// allocation.
#include "dla/lattice/zeroed_cells.hpp"

#include <sys/mman.h>
#include <unistd.h>

#include <charconv>
#include <cstdlib>
#include <cstring>

namespace dla::lattice::detail {

void* map_zeroed(std::size_t bytes) {
  // Anonymous private pages are zero-filled by the kernel on first touch.
  void* data = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (data == MAP_FAILED) allocation_failed(bytes);
  return data;
}

void unmap(void* data, std::size_t bytes) noexcept {
  munmap(data, bytes);
}

void allocation_failed(std::uint64_t bytes) noexcept {
  // Written with plain writes: nothing here may allocate.
  char line[96] = "memory allocation of ";
  std::size_t used = std::strlen(line);
  used = static_cast<std::size_t>(std::to_chars(line + used, line + 70, bytes).ptr - line);
  const char tail[] = " bytes failed\n";
  std::memcpy(line + used, tail, sizeof tail - 1);
  used += sizeof tail - 1;
  const ssize_t ignored = write(STDERR_FILENO, line, used);
  (void)ignored;
  std::abort();
}

}  // namespace dla::lattice::detail
