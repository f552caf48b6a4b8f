// ZeroedCells: the flat, zero-filled cell array of an occupancy storage, one
// allocation for the whole lattice window: the square window, and the cubic
// window when it is kept flat for comparison with the paged one (PagedCells).
// The pages come straight from the operating system, so an untouched page
// costs no memory, but the whole window takes address space.
#pragma once

#include <cstddef>
#include <cstdint>
#include <type_traits>

#include "dla/memory/allocation_failure.hpp"

namespace dla::lattice {

namespace detail {
// Maps `bytes` zero-filled bytes, or ends the process with "memory allocation
// of <bytes> bytes failed" on standard error when the system refuses.
void* map_zeroed(std::size_t bytes);
void unmap(void* data, std::size_t bytes) noexcept;
}  // namespace detail

template <typename Cell>
class ZeroedCells {
  static_assert(std::is_trivial_v<Cell>);

 public:
  ZeroedCells() = default;
  explicit ZeroedCells(std::uint64_t count) : count_(count) {
    if (count == 0) return;
    if (count > SIZE_MAX / sizeof(Cell)) dla::memory::allocation_failed(count * sizeof(Cell));
    data_ = static_cast<Cell*>(detail::map_zeroed(count * sizeof(Cell)));
  }
  ZeroedCells(const ZeroedCells&) = delete;
  ZeroedCells& operator=(const ZeroedCells&) = delete;
  ZeroedCells(ZeroedCells&& other) noexcept : data_(other.data_), count_(other.count_) {
    other.data_ = nullptr;
    other.count_ = 0;
  }
  ZeroedCells& operator=(ZeroedCells&& other) noexcept {
    if (this != &other) {
      release();
      data_ = other.data_;
      count_ = other.count_;
      other.data_ = nullptr;
      other.count_ = 0;
    }
    return *this;
  }
  ~ZeroedCells() { release(); }

  std::uint64_t size() const { return count_; }
  Cell& operator[](std::uint64_t i) { return data_[i]; }
  const Cell& operator[](std::uint64_t i) const { return data_[i]; }

 private:
  void release() noexcept {
    if (data_ != nullptr) detail::unmap(data_, count_ * sizeof(Cell));
    data_ = nullptr;
  }

  Cell* data_ = nullptr;
  std::uint64_t count_ = 0;
};

}  // namespace dla::lattice
