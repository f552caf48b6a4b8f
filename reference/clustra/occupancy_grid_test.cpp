// Tests of the lazily mapped occupancy grid: it reads as empty, keeps writes
// across the whole cubic range, and empties again on clear().
#include "clustra/occupancy_grid.hpp"

#include <gtest/gtest.h>

#include <cstddef>
#include <vector>

namespace clustra {
namespace {

TEST(OccupancyGrid, CubicGridStartsEmptyAndKeepsWrites) {
  const std::size_t n = 1600;
  OccupancyGrid grid(n * n * n);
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

TEST(OccupancyGrid, MovedGridOwnsTheCells) {
  OccupancyGrid a(1600 * 1600);
  a.set(5, 1);
  OccupancyGrid b(std::move(a));
  EXPECT_EQ(b.get(5), 1);
  EXPECT_EQ(b.size(), 1600u * 1600u);
  EXPECT_EQ(a.size(), 0u);
}

}  // namespace
}  // namespace clustra
