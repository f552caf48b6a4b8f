// Tests of both occupancy grids, the flat mapping and the paged one: each
// reads as empty, keeps writes across the whole cubic range and empties again
// on clear(); the paged grid takes pages only for nonzero writes and reads as
// the flat one after the same writes.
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

// The paged grid against the flat mapping: the same writes, most of them in a
// few hundred pages around the centre as a growing aggregate's walkers make
// them, some anywhere, zeros included, leave the same cells, before and after
// a clear(); reads of pages never written see zeros.
TEST(PagedOccupancyGrid, ReadsAsTheFlatGrid) {
  const std::size_t n = 1600;
  OccupancyGrid flat(n * n * n);
  PagedOccupancyGrid paged(n * n * n);
  std::uint64_t state = 12345;
  const auto next = [&] {
    state = state * 6364136223846793005u + 1442695040888963407u;
    return state >> 17;
  };
  const std::size_t centre = n * n * 800 + n * 800 + 800;
  std::vector<std::size_t> written;
  for (int round = 0; round < 2; ++round) {
    written.clear();
    for (int k = 0; k < 20000; ++k) {
      const std::size_t i = k % 4 == 0 ? next() % (n * n * n) : centre + next() % 1'000'000;
      const auto value = static_cast<std::uint8_t>(next() % 3);
      flat.set(i, value);
      paged.set(i, value);
      written.push_back(i);
    }
    for (const std::size_t i : written) {
      ASSERT_EQ(paged.get(i), flat.get(i)) << i;
      ASSERT_EQ(paged.get(i + 1), flat.get(i + 1)) << i + 1;
    }
    for (int k = 0; k < 20000; ++k) {
      const std::size_t i = next() % (n * n * n);
      ASSERT_EQ(paged.get(i), flat.get(i)) << i;
    }
    flat.clear();
    paged.clear();
    EXPECT_EQ(paged.pagesInUse(), 0u);
    for (const std::size_t i : written) ASSERT_EQ(paged.get(i), 0) << i;
  }
}

}  // namespace
}  // namespace clustra
