// Tests of PagedCells: a fresh array reads zero everywhere without memory of
// its own, a page gets memory only on its first write, cells keep what was
// written across the whole 1600^3 range, and clear and moves hand the pages on.
#include "dla/lattice/paged_cells.hpp"

#include <sys/resource.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <fstream>

#include <cstdint>
#include <utility>
#include <vector>

namespace dla::lattice {
namespace {

constexpr std::uint64_t kCubic = std::uint64_t{1600} * 1600 * 1600;
constexpr std::uint64_t kPage = PagedCells<std::uint8_t>::kPageCells;

TEST(PagedCells, ReadsOfAFreshArrayAreZeroAndTakeNoPages) {
  const PagedCells<std::uint8_t> cells(kCubic);
  EXPECT_EQ(cells.size(), kCubic);
  for (std::uint64_t i = 0; i < kCubic; i += 999'999'937) EXPECT_EQ(cells[i], 0) << i;
  EXPECT_EQ(cells[kCubic - 1], 0);
  EXPECT_EQ(cells.pages_in_use(), 0u);
}

TEST(PagedCells, FirstWriteIntoAPageGivesItMemoryAndOthersStayShared) {
  PagedCells<std::uint8_t> cells(kCubic);
  // Both sides of a page boundary, the last cell, and a cell beyond 32 bits.
  const std::vector<std::uint64_t> written = {kPage - 1, kPage, kCubic - 1, 2'049'280'800};
  for (std::uint64_t i : written) cells[i] = 7;
  EXPECT_EQ(cells.pages_in_use(), 4u);
  for (std::uint64_t i : written) {
    EXPECT_EQ(std::as_const(cells)[i], 7) << i;
    EXPECT_TRUE(cells.is_materialised(i)) << i;
  }
  // The rest of a written page is zero; unwritten pages still read zero.
  EXPECT_EQ(std::as_const(cells)[kPage + 1], 0);
  EXPECT_EQ(std::as_const(cells)[kPage - 2], 0);
  EXPECT_EQ(std::as_const(cells)[3 * kPage], 0);
  EXPECT_FALSE(cells.is_materialised(3 * kPage));
  // More writes into the same pages take nothing more.
  for (std::uint64_t k = 0; k < kPage; ++k) cells[kPage + k] |= 1;
  EXPECT_EQ(cells.pages_in_use(), 4u);
  EXPECT_EQ(std::as_const(cells)[kPage], 7);
  EXPECT_EQ(std::as_const(cells)[2 * kPage - 1], 1);
}

TEST(PagedCells, StoreOfZeroIntoAPageNeverWrittenTakesNothing) {
  PagedCells<std::uint8_t> cells(kCubic);
  for (std::uint64_t i = 0; i < kCubic; i += 999'999'937) cells.store(i, 0);
  EXPECT_EQ(cells.pages_in_use(), 0u);
  cells.store(kPage + 3, 9);
  cells.store(kPage + 4, 0);  // its page has memory now: an ordinary write
  cells.store(kPage + 3, 0);
  EXPECT_EQ(cells.pages_in_use(), 1u);
  EXPECT_EQ(std::as_const(cells)[kPage + 3], 0);
  cells.store(kPage + 5, 4);
  EXPECT_EQ(std::as_const(cells)[kPage + 5], 4);
}

TEST(PagedCells, WiderCellsAndALastPartialPage) {
  // 10,000 cells: two whole pages and a partial one.
  PagedCells<std::uint16_t> cells(10000);
  cells[9999] = 0xBEEF;
  cells[0] = 1;
  EXPECT_EQ(std::as_const(cells)[9999], 0xBEEF);
  EXPECT_EQ(std::as_const(cells)[0], 1);
  EXPECT_EQ(std::as_const(cells)[9998], 0);
  EXPECT_EQ(cells.pages_in_use(), 2u);
}

TEST(PagedCells, ClearAndMovesHandThePagesOn) {
  PagedCells<std::uint8_t> cells(kCubic);
  cells[5] = 1;
  cells[kCubic / 2] = 2;
  PagedCells<std::uint8_t> moved(std::move(cells));
  EXPECT_EQ(moved.pages_in_use(), 2u);
  EXPECT_EQ(std::as_const(moved)[kCubic / 2], 2);
  EXPECT_EQ(cells.size(), 0u);  // NOLINT(bugprone-use-after-move): the source is left empty
  PagedCells<std::uint8_t> assigned(100);
  assigned = std::move(moved);
  EXPECT_EQ(std::as_const(assigned)[5], 1);
  assigned.clear();
  EXPECT_EQ(assigned.pages_in_use(), 0u);
  EXPECT_EQ(std::as_const(assigned)[5], 0);
  EXPECT_EQ(std::as_const(assigned)[kCubic / 2], 0);
  assigned[5] = 3;  // usable again after clear
  EXPECT_EQ(std::as_const(assigned)[5], 3);
}

TEST(PagedCellsDeathTest, ADirectoryThatCannotBeHadIsReported) {
  // 2^62 cells need a 2^53-byte directory, beyond any address space.
  EXPECT_EXIT(PagedCells<std::uint8_t>(std::uint64_t{1} << 62), testing::ExitedWithCode(1),
              "^memory allocation of 9007199254740992 bytes failed\n$");
}

// No address space beyond what is mapped already, then a first write, which
// needs a run of pages that the system refuses.
void write_with_no_address_space_to_spare() {
  PagedCells<std::uint8_t> cells(kCubic);
  std::uint64_t pages = 0;
  std::ifstream("/proc/self/statm") >> pages;
  const rlim_t mapped = pages * static_cast<rlim_t>(sysconf(_SC_PAGESIZE));
  const rlimit limit{mapped, mapped};
  if (setrlimit(RLIMIT_AS, &limit) != 0) _exit(2);
  cells[2'049'280'800] = 1;
  _exit(3);
}

TEST(PagedCellsDeathTest, PagesThatCannotBeHadAreReported) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "address-space limits do not apply under AddressSanitizer";
#endif
  EXPECT_EXIT(write_with_no_address_space_to_spare(), testing::ExitedWithCode(1),
              "^memory allocation of 262144 bytes failed\n$");
}

}  // namespace
}  // namespace dla::lattice
