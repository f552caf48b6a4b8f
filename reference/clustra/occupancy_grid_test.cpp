// Tests of both occupancy grids, the flat mapping and the paged one: each
// reads as empty, keeps writes across the whole cubic range and empties again
// on clear(); the paged grid takes pages only for nonzero writes.
#include "clustra/occupancy_grid.hpp"

#include <gtest/gtest.h>

#include <cstddef>
#include <vector>

#include "clustra/paged_occupancy_grid.hpp"

namespace clustra {
namespace {

template <typename Grid>
class OccupancyGridTest : public testing::Test {};
using Grids = testing::Types<OccupancyGrid, PagedOccupancyGrid>;
TYPED_TEST_SUITE(OccupancyGridTest, Grids);

TYPED_TEST(OccupancyGridTest, CubicGridStartsEmptyAndKeepsWrites) {
  const std::size_t n = 1600;
  TypeParam grid(n * n * n);
  // Cells across the whole 4 GB range, beyond 32-bit indexes included.
  const std::vector<std::size_t> probes = {0, 1, n * n * 800 + n * 800 + 800, n * n * n / 2 + 7,
                                           n * n * n - 1};
  for (std::size_t i : probes) EXPECT_EQ(grid.get(i), 0) << i;
  for (std::size_t i : probes) grid.set(i, 1);
  for (std::size_t i : probes) EXPECT_EQ(grid.get(i), 1) << i;
  EXPECT_EQ(grid.get(2), 0);
  grid.set(1, 0);
  EXPECT_EQ(grid.get(1), 0);

  grid.clear();
  for (std::size_t i : probes) EXPECT_EQ(grid.get(i), 0) << "after clear " << i;
}

TYPED_TEST(OccupancyGridTest, MovedGridOwnsTheCells) {
  TypeParam a(1600 * 1600);
  a.set(5, 1);
  TypeParam b(std::move(a));
  EXPECT_EQ(b.get(5), 1);
  EXPECT_EQ(b.size(), 1600u * 1600u);
  EXPECT_EQ(a.size(), 0u);  // NOLINT(bugprone-use-after-move): the source is left empty
}

TEST(PagedOccupancyGrid, OnlyNonzeroWritesTakePages) {
  const std::size_t n = 1600;
  PagedOccupancyGrid grid(n * n * n);
  // A walker leaving a cell of a page never written takes nothing.
  for (std::size_t i = 0; i < 100; ++i) grid.set(i * 1'000'003, 0);
  EXPECT_EQ(grid.pagesInUse(), 0u);
  grid.set(2'049'280'800, 1);
  grid.set(2'049'280'801, 1);
  grid.set(2'049'280'800, 0);
  EXPECT_EQ(grid.pagesInUse(), 1u);
  EXPECT_EQ(grid.get(2'049'280'800), 0);
  EXPECT_EQ(grid.get(2'049'280'801), 1);
}

}  // namespace
}  // namespace clustra
