// Tests of the square lattice: distances, neighbours, release points, cell
// indices and the occupancy storage inside and outside its window.
#include "dla/lattice/square_lattice.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <set>
#include <utility>
#include <vector>

#include "dla/random/random_source.hpp"

namespace dla::lattice {
namespace {

using random::RandomSource;

// A source whose every uniform draw in [0, 1) is `value`.
struct FixedFloat {
  float value;
  // The requested range is ignored, so `value` must already lie in the range the caller asks for;
  // release_point asks for [0, 1) and reads the draw as a fraction of a full turn.
  float uniform_float(float, float) { return value; }
};

// Exact float equality holds here because the sum of squares is formed in integers and each sum in
// the table is small enough to convert to float without rounding: (-9, 3) gives 90, and (800, 0)
// gives 640000.
TEST(SquarePointTest, DistanceIsTheFloatRootOfTheIntegerSum) {
  struct Case {
    square_point p;
    float distance;
  };
  const std::vector<Case> cases = {
      {{0, 0}, 0.0f},
      {{3, 4}, 5.0f},
      {{-3, -4}, 5.0f},
      {{1, 1}, std::sqrt(2.0f)},
      {{-9, 3}, std::sqrt(90.0f)},
      {{800, 0}, 800.0f},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.p.distance(), c.distance) << c.p.x << "," << c.p.y;
  }
  EXPECT_EQ(square_point::origin(), (square_point{0, 0}));
}

TEST(SquarePointTest, NeighboursInDirectionOrder) {
  EXPECT_EQ(square_point::direction_count, 4u);
  const std::vector<square_point> expected = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}};
  for (std::uint32_t i = 0; i < 4; ++i) EXPECT_EQ(square_point::origin().neighbour(i), expected[i]);
  // Direction 3 adds ~0u to y, which wraps as unsigned: 7 becomes 6 and x stays as it was.
  EXPECT_EQ((square_point{-12, 7}).neighbour(3), (square_point{-12, 6}));
}

TEST(SquarePointTest, ReleasePointsOnTheCircle) {
  struct Case {
    float u;
    float radius;
    square_point expected;
  };
  // The angle is 2uπ, so u = 0.125 is an eighth of a turn: 10·cos is about 7.07 and is cut to 7.
  // Truncation goes toward zero on the negative side too: u = 0.44732499 gives about (-9.46,
  // 3.25), hence (-9, 3) and not (-10, 3).
  const std::vector<Case> cases = {
      {0.0f, 10.0f, {10, 0}},
      // cos(1.5707964f) is a tiny negative number: it truncates to 0.
      {0.25f, 10.0f, {0, 10}},
      {0.5f, 10.0f, {-10, 0}},
      {0.75f, 10.0f, {0, -10}},
      {0.125f, 10.0f, {7, 7}},
      // Seed 0's first draw: θ = 2.8106258.
      {0.44732499f, 10.0f, {-9, 3}},
      // A radius beyond the 32-bit range saturates instead of wrapping.
      {0.0f, 1e12f, {2147483647, 0}},
      {0.0f, -1e12f, {-2147483647 - 1, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.u);
    FixedFloat source{c.u};
    EXPECT_EQ(square_point::release_point(c.radius, source), c.expected);
  }
}

// Ties the real generator to the table row above: a change to its stream, or an extra draw before
// the angle, would move this point.
TEST(SquarePointTest, SeedZeroReleasesAtMinusNineThree) {
  RandomSource source = RandomSource::seeded(0);
  EXPECT_EQ(square_point::release_point(10.0f, source), (square_point{-9, 3}));
}

TEST(SquareLatticeTest, CellIndicesOfTheProgramWindow) {
  const square_lattice storage(1600);
  struct Case {
    square_point p;
    std::int64_t index;
  };
  // The index is (y + 800) * 1600 + (x + 800), so the origin is at 800 * 1600 + 800 = 1280800, a
  // step in x moves by 1 and a step in y by 1600.
  const std::vector<Case> cases = {
      {{0, 0}, 1280800}, {{-800, -800}, 0}, {{799, 799}, 2559999},
      {{1, 0}, 1280801}, {{0, 1}, 1282400}, {{799, -800}, 1599},
  };
  for (const Case& c : cases) {
    EXPECT_TRUE(storage.in_window(c.p));
    EXPECT_EQ(storage.index_of(c.p), c.index) << c.p.x << "," << c.p.y;
  }
  // One step past each edge, then the 32-bit extremes. Adding half the window as unsigned turns
  // -801 into 4294967295 and 2147483647 into 2147484447, both far above 1600, with no signed
  // overflow.
  for (square_point outside :
       {square_point{800, 0}, square_point{-801, 0}, square_point{0, 800}, square_point{0, -801},
        square_point{2147483647, 0}, square_point{0, -2147483647 - 1}}) {
    EXPECT_FALSE(storage.in_window(outside)) << outside.x << "," << outside.y;
  }
}

TEST(SquareLatticeTest, WindowOfAnOddGridSize) {
  const square_lattice storage(5);  // -2 .. 2
  EXPECT_TRUE(storage.in_window({-2, 2}));
  EXPECT_FALSE(storage.in_window({3, 0}));
  EXPECT_FALSE(storage.in_window({0, -3}));
  EXPECT_EQ(storage.index_of({-2, -2}), 0);
  EXPECT_EQ(storage.index_of({2, 2}), 24);
  // The smaller side less one, so that neighbours stay inside too. Size 5 reaches 2 both ways and
  // gives 1; size 1600 reaches 800 down but 799 up and gives 798.
  EXPECT_EQ(storage.interior_extent(), 1);
  EXPECT_EQ(square_lattice(1600).interior_extent(), 798);
  EXPECT_LT(square_lattice(1).interior_extent(), 0);
  EXPECT_LT(square_lattice(0).interior_extent(), 0);
}

TEST(SquareLatticeTest, OccupyIsIdempotentAndLocal) {
  square_lattice storage(16);
  EXPECT_FALSE(storage.is_occupied({0, 0}));
  storage.occupy({3, -2});
  storage.occupy({3, -2});
  EXPECT_TRUE(storage.is_occupied({3, -2}));
  int occupied = 0;
  // The sweep runs past the window of -8 to 7, so it reads both the array and the hash set, and it
  // shows that the flags left on the four neighbours don't count as occupancy.
  for (int y = -20; y <= 20; ++y) {
    for (int x = -20; x <= 20; ++x) occupied += storage.is_occupied({x, y}) ? 1 : 0;
  }
  EXPECT_EQ(occupied, 1);
}

TEST(SquareLatticeTest, CellStateHoldsTheNeighboursInDirectionOrder) {
  using State = square_lattice::State;
  square_lattice storage(1600);
  storage.occupy({0, 0});
  EXPECT_EQ(storage.cell_bits({0, 0}), State::occupied);
  EXPECT_EQ(storage.cell_bits({1, 0}), State::neighbour(1));   // origin is at -x
  EXPECT_EQ(storage.cell_bits({-1, 0}), State::neighbour(0));  // origin is at +x
  EXPECT_EQ(storage.cell_bits({0, 1}), State::neighbour(3));
  EXPECT_EQ(storage.cell_bits({0, -1}), State::neighbour(2));
  EXPECT_EQ(storage.cell_bits({1, 1}), 0);
  storage.occupy({2, 0});
  // Flags accumulate: the second particle adds its bit to the cell between the two and keeps the
  // first one's.
  EXPECT_EQ(storage.cell_bits({1, 0}), State::neighbour(0) | State::neighbour(1));
}

// The unbounded lattice, checked against a plain set of occupied positions:
// occupancy and every cell state agree everywhere, inside the window, on its
// edge and beyond it, whatever the window's size.
TEST(SquareLatticeTest, BehavesAsAnInfiniteLatticeForEveryWindow) {
  // Sizes 0 and -3 leave no window, so every particle is hashed; 5 covers only -2 to 2, which puts
  // many particles outside and some on either side of the edge.
  for (std::int32_t grid_size : {0, 1, 2, 4, 5, 16, -3}) {
    SCOPED_TRACE(grid_size);
    square_lattice storage(grid_size);
    std::set<std::pair<int, int>> occupied;
    // The offset keeps the seed positive for the negative size.
    RandomSource source = RandomSource::seeded(static_cast<std::uint64_t>(grid_size + 100));
    for (int n = 0; n < 150; ++n) {
      const int x = static_cast<int>(source.uniform_int(0, 25)) - 12;
      const int y = static_cast<int>(source.uniform_int(0, 25)) - 12;
      storage.occupy({x, y});
      occupied.insert({x, y});
    }
    const auto is_set = [&](int x, int y) { return occupied.contains({x, y}); };
    // Counted from the set, where repeated draws collapse, so a second occupy of a hashed position
    // must not raise outside_count().
    std::size_t outside = 0;
    for (const auto& [x, y] : occupied) outside += storage.in_window({x, y}) ? 0 : 1;
    EXPECT_EQ(storage.outside_count(), outside);
    // The sweep goes beyond the outermost particles to take in their empty neighbours, whose
    // states must carry the flags as well.
    for (int y = -14; y <= 14; ++y) {
      for (int x = -14; x <= 14; ++x) {
        const square_point p{x, y};
        ASSERT_EQ(storage.is_occupied(p), is_set(x, y)) << x << "," << y;
        // Built from the plain set alone, so one expectation covers states stored in the array and
        // states gathered on demand outside the window.
        square_lattice::bits expected = is_set(x, y) ? square_lattice::State::occupied : 0;
        for (std::uint32_t i = 0; i < 4; ++i) {
          const square_point n = p.neighbour(i);
          if (is_set(n.x, n.y)) expected |= square_lattice::State::neighbour(i);
        }
        ASSERT_EQ(storage.cell_bits(p), expected) << x << "," << y;
      }
    }
  }
}

TEST(SquareLatticeDeathTest, RefusedStorageNamesTheByteCount) {
  // The byte count is 2147483647 squared, at one byte per cell; a wider cell type would change the
  // message. The constructor runs in a child process, since the refusal ends the process.
  EXPECT_DEATH(square_lattice(2147483647), "memory allocation of 4611686014132420609 bytes failed");
}

}  // namespace
}  // namespace dla::lattice
