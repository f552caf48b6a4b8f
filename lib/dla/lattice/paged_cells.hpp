// PagedCells: an array of `count` zero-filled cells that takes memory, and
// address space, only for the parts that were written. The cells are cut into
// pages of 4096; a small directory holds, per page, where it lives. A page
// that was never written is the one shared, read-only zero page, so reads
// anywhere cost nothing; the first write into a page gives it zero-filled
// memory of its own. A cubic lattice window of 1600^3 cells thus needs an
// 8 MB directory (mapped lazily as well) plus 4 KB per page a run has written.
//
// Reads through the const operator[] never allocate; the non-const operator[]
// is the write access and gives the page its memory first. Memory the system
// refuses ends the process with "memory allocation of N bytes failed" (see
// dla/memory).
#pragma once

#include <cstddef>
#include <cstdint>
#include <type_traits>
#include <utility>
#include <vector>

namespace dla::lattice {

namespace paged_detail {
// A zero-filled, lazily mapped directory of `entries` words.
std::uintptr_t* map_directory(std::uint64_t entries);
void unmap_directory(std::uintptr_t* directory, std::uint64_t entries) noexcept;
// A zero-filled, lazily mapped run of `bytes` bytes for pages, and its release.
void* map_pages(std::size_t bytes);
void unmap_pages(void* pages, std::size_t bytes) noexcept;
}  // namespace paged_detail

template <typename Cell>
class PagedCells {
  static_assert(std::is_trivial_v<Cell>);

 public:
  static constexpr unsigned kPageBits = 12;
  static constexpr std::uint64_t kPageCells = std::uint64_t{1} << kPageBits;

  PagedCells() = default;
  explicit PagedCells(std::uint64_t count)
      : count_(count), entries_((count + kPageCells - 1) >> kPageBits) {
    if (entries_ != 0) directory_ = paged_detail::map_directory(entries_);
  }
  PagedCells(const PagedCells&) = delete;
  PagedCells& operator=(const PagedCells&) = delete;
  PagedCells(PagedCells&& other) noexcept { take(other); }
  PagedCells& operator=(PagedCells&& other) noexcept {
    if (this != &other) {
      release();
      take(other);
    }
    return *this;
  }
  ~PagedCells() { release(); }

  std::uint64_t size() const { return count_; }
  // Pages that have memory of their own.
  std::size_t pages_in_use() const { return owned_.size(); }

  // The cell's value; a cell in a page never written reads as zero.
  const Cell& operator[](std::uint64_t i) const {
    return reinterpret_cast<const Cell*>(zero_base() + directory_[i >> kPageBits])[i & kMask];
  }

  // The cell for writing: its page gets memory of its own first.
  Cell& operator[](std::uint64_t i) {
    std::uintptr_t& entry = directory_[i >> kPageBits];
    if (entry == 0) [[unlikely]]
      entry = materialise(i >> kPageBits);
    return reinterpret_cast<Cell*>(zero_base() + entry)[i & kMask];
  }

  // Writes `value` into the cell with one directory look-up; a zero written
  // into a page never written is already there and takes nothing.
  void store(std::uint64_t i, Cell value) {
    std::uintptr_t& entry = directory_[i >> kPageBits];
    if (entry == 0) [[unlikely]] {
      if (value == Cell{}) return;
      entry = materialise(i >> kPageBits);
    }
    reinterpret_cast<Cell*>(zero_base() + entry)[i & kMask] = value;
  }

  // Whether the cell's page has memory of its own (a write there allocates
  // nothing).
  bool is_materialised(std::uint64_t i) const { return directory_[i >> kPageBits] != 0; }

  // Every cell back to zero; the pages' memory is given back.
  void clear() noexcept {
    for (std::uint64_t page : owned_) directory_[page] = 0;
    owned_.clear();
    for (void* run : runs_) paged_detail::unmap_pages(run, kRunBytes);
    runs_.clear();
    run_used_ = kRunPages;
  }

 private:
  static constexpr std::uint64_t kMask = kPageCells - 1;
  static constexpr std::size_t kPageBytes = kPageCells * sizeof(Cell);
  // Pages are handed out from zero-filled runs of 64 mapped at once: aligned
  // to the system's pages, side by side in the order they are first written,
  // and one mapping per 64 pages. Only the pages handed out are ever touched,
  // so the rest of the newest run costs address space, no memory.
  static constexpr std::size_t kRunPages = 64;
  static constexpr std::size_t kRunBytes = kRunPages * kPageBytes;

  // Directory entries are the page's address minus the zero page's, so the
  // directory as mapped, all zero, makes every page the zero page.
  static std::uintptr_t zero_base() { return reinterpret_cast<std::uintptr_t>(kZeroPage); }

  [[gnu::noinline]] std::uintptr_t materialise(std::uint64_t page) {
    owned_.reserve(owned_.size() + 1);  // first, so that nothing fails half-way
    if (run_used_ == kRunPages) {
      runs_.reserve(runs_.size() + 1);
      runs_.push_back(paged_detail::map_pages(kRunBytes));
      run_used_ = 0;
    }
    char* memory = static_cast<char*>(runs_.back()) + run_used_ * kPageBytes;
    ++run_used_;
    owned_.push_back(page);
    return reinterpret_cast<std::uintptr_t>(memory) - zero_base();
  }

  void take(PagedCells& other) noexcept {
    count_ = std::exchange(other.count_, 0);
    entries_ = std::exchange(other.entries_, 0);
    directory_ = std::exchange(other.directory_, nullptr);
    owned_ = std::move(other.owned_);
    other.owned_.clear();
    runs_ = std::move(other.runs_);
    other.runs_.clear();
    run_used_ = std::exchange(other.run_used_, kRunPages);
  }

  void release() noexcept {
    if (directory_ == nullptr) return;
    clear();
    paged_detail::unmap_directory(directory_, entries_);
    directory_ = nullptr;
  }

  static inline const Cell kZeroPage[kPageCells] = {};

  std::uint64_t count_ = 0;
  std::uint64_t entries_ = 0;
  std::uintptr_t* directory_ = nullptr;
  std::vector<std::uint64_t> owned_;  // directory indexes of the pages with memory
  std::vector<void*> runs_;           // the mapped runs the pages come from
  std::size_t run_used_ = kRunPages;  // pages handed out from the newest run
};

}  // namespace dla::lattice
