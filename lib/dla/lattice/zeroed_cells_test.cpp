// Tests of ZeroedCells: zero-filled start, moves, and the refused
// allocation's report.
#include "dla/lattice/zeroed_cells.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <utility>

namespace dla::lattice {
namespace {

TEST(ZeroedCellsTest, StartsZeroAndMovesWithoutCopying) {
  ZeroedCells<std::uint8_t> cells(100000);
  std::uint64_t sum = 0;
  for (std::uint64_t i = 0; i < cells.size(); ++i) sum += cells[i];
  EXPECT_EQ(sum, 0u);
  cells[99999] = 7;
  ZeroedCells<std::uint8_t> moved(std::move(cells));
  EXPECT_EQ(moved.size(), 100000u);
  EXPECT_EQ(moved[99999], 7);
  EXPECT_EQ(cells.size(), 0u);  // NOLINT(bugprone-use-after-move): the source is left empty
}

TEST(ZeroedCellsTest, EmptyArrayNeedsNoAllocation) {
  ZeroedCells<std::uint16_t> cells(0);
  EXPECT_EQ(cells.size(), 0u);
}

TEST(ZeroedCellsDeathTest, RefusedAllocationNamesTheByteCount) {
  // Far beyond any address space: the system refuses, and the process ends
  // with the allocator's message.
  EXPECT_DEATH(ZeroedCells<std::uint8_t>(std::uint64_t{1} << 62),
               "^memory allocation of 4611686018427387904 bytes failed\n$");
}

}  // namespace
}  // namespace dla::lattice
