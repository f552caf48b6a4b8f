// The out-of-memory report and the replaced global operator new and delete
// (every form) that lead to it. They live in this one file so that a program
// that sets its failure status also links the replacements.
#include "dla/memory/allocation_failure.hpp"

#include <unistd.h>

#include <atomic>
#include <charconv>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <new>

namespace dla::memory {
namespace {

std::atomic<int> failure_status{1};

// An allocation of `size` bytes aligned to `alignment` (a power of two that
// is at least the pointer size), or null.
void* allocate_aligned(std::size_t size, std::size_t alignment) noexcept {
  void* p = nullptr;
  if (posix_memalign(&p, alignment, size == 0 ? 1 : size) != 0) return nullptr;
  return p;
}

std::size_t alignment_of(std::align_val_t alignment) {
  const auto a = static_cast<std::size_t>(alignment);
  return a < sizeof(void*) ? sizeof(void*) : a;
}

}  // namespace

void set_failure_status(int status) noexcept {
  failure_status.store(status, std::memory_order_relaxed);
}

void allocation_failed(std::uint64_t bytes) noexcept {
  // Plain writes into a buffer on the stack: nothing here may allocate.
  char line[80] = "memory allocation of ";
  std::size_t used = std::strlen(line);
  used = static_cast<std::size_t>(std::to_chars(line + used, line + 60, bytes).ptr - line);
  constexpr char tail[] = " bytes failed\n";
  std::memcpy(line + used, tail, sizeof tail - 1);
  used += sizeof tail - 1;
  for (std::size_t written = 0; written < used;) {
    const ssize_t n = write(STDERR_FILENO, line + written, used - written);
    if (n <= 0) break;  // nobody is reading: the status still says it
    written += static_cast<std::size_t>(n);
  }
  _exit(failure_status.load(std::memory_order_relaxed));
}

}  // namespace dla::memory

// The global allocation functions. A refused throwing allocation is reported
// and ends the process instead of throwing std::bad_alloc: no part of the
// toolkit could go on without the memory, and an uncaught exception would end
// in an abort. Zero-byte requests get a unique pointer, as the language asks.

void* operator new(std::size_t size) {
  void* p = std::malloc(size == 0 ? 1 : size);
  if (p == nullptr) dla::memory::allocation_failed(size);
  return p;
}

void* operator new[](std::size_t size) {
  return ::operator new(size);
}

void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  return std::malloc(size == 0 ? 1 : size);
}

void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
  return std::malloc(size == 0 ? 1 : size);
}

void* operator new(std::size_t size, std::align_val_t alignment) {
  void* p = dla::memory::allocate_aligned(size, dla::memory::alignment_of(alignment));
  if (p == nullptr) dla::memory::allocation_failed(size);
  return p;
}

void* operator new[](std::size_t size, std::align_val_t alignment) {
  return ::operator new(size, alignment);
}

void* operator new(std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept {
  return dla::memory::allocate_aligned(size, dla::memory::alignment_of(alignment));
}

void* operator new[](std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept {
  return dla::memory::allocate_aligned(size, dla::memory::alignment_of(alignment));
}

void operator delete(void* p) noexcept {
  std::free(p);
}
void operator delete[](void* p) noexcept {
  std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
  std::free(p);
}
void operator delete[](void* p, std::size_t) noexcept {
  std::free(p);
}
void operator delete(void* p, const std::nothrow_t&) noexcept {
  std::free(p);
}
void operator delete[](void* p, const std::nothrow_t&) noexcept {
  std::free(p);
}
void operator delete(void* p, std::align_val_t) noexcept {
  std::free(p);
}
void operator delete[](void* p, std::align_val_t) noexcept {
  std::free(p);
}
void operator delete(void* p, std::size_t, std::align_val_t) noexcept {
  std::free(p);
}
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept {
  std::free(p);
}
void operator delete(void* p, std::align_val_t, const std::nothrow_t&) noexcept {
  std::free(p);
}
void operator delete[](void* p, std::align_val_t, const std::nothrow_t&) noexcept {
  std::free(p);
}

#if defined(__SANITIZE_ADDRESS__)
// AddressSanitizer's allocator ends the process with its own report when it
// cannot serve a request; with this default it returns null instead, so the
// instrumented build reports a refused allocation exactly as the plain one.
extern "C" const char* __asan_default_options() {
  return "allocator_may_return_null=1";
}
#endif
