// Tests of the D-dimensional lattice: distances, neighbours, field names,
// release points, cell indices and the occupancy storage.
#include "dla/lattice/nd_lattice.hpp"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <deque>
#include <set>
#include <vector>

#include "dla/random/random_source.hpp"

namespace dla::lattice {
namespace {

using random::RandomSource;

using P3 = nd_point<3>;

// A source that hands out the given uniform draws in [0, 1), in order.
struct FloatScript {
  std::deque<float> values;
  float uniform_float(float, float) {
    const float v = values.front();
    values.pop_front();
    return v;
  }
};

TEST(NdPointTest, DistancesAndNeighbours) {
  EXPECT_EQ(P3::direction_count, 6u);
  EXPECT_EQ(nd_point<1>::direction_count, 2u);
  EXPECT_EQ((P3{{3, 4, 0}}).distance(), 5.0f);
  EXPECT_EQ((P3{{1, 1, 1}}).distance(), std::sqrt(3.0f));
  EXPECT_EQ((P3{{-2, 3, -6}}).distance(), 7.0f);
  const std::vector<P3> expected = {{{1, 0, 0}},  {{-1, 0, 0}}, {{0, 1, 0}},
                                    {{0, -1, 0}}, {{0, 0, 1}},  {{0, 0, -1}}};
  for (std::uint32_t i = 0; i < 6; ++i) EXPECT_EQ(P3::origin().neighbour(i), expected[i]);
  EXPECT_EQ((nd_point<1>{{5}}).neighbour(1), (nd_point<1>{{4}}));
}

TEST(NdPointTest, ReleasePoints) {
  struct Case {
    std::deque<float> u;
    float radius;
    P3 expected;
  };
  const std::vector<Case> cases = {
      {{0.5f, 0.0f, 0.0f}, 10.0f, {{10, 0, 0}}},
      {{0.0f, 0.0f, 0.25f}, 36.0f, {{0, 0, 36}}},
      // Seed 0's first three draws.
      {{0.44732499f, 0.43914020f, 0.97988021f}, 10.0f, {{3, 3, 8}}},
      // Points where another order of the operations lands in another cell:
      // u_k × (radius / L) gives x = 74 here, not 73 ...
      {{0x1.7bc0d4p-1f, 0x1.5752c8p-1f, 0x1.f4452p-4f}, 100.5f, {{73, 66, 12}}},
      // ... and summing the squares as u0² + (u1² + u2²) gives y = 45, not 44
      {{0x1.a9059p-1f, 0x1.e4513cp-1f, 0x1.111168p-2f}, 61.2f, {{39, 44, 12}}},
      // ... or y = 30, not 31.
      {{0x1.ee48fp-3f, 0x1.40b58p-4f, 0x1.dd06p-8f}, 100.5f, {{95, 31, 2}}},
      // All draws zero: 0 / 0 is not a number, converted to 0.
      {{0.0f, 0.0f, 0.0f}, 10.0f, {{0, 0, 0}}},
  };
  for (const Case& c : cases) {
    FloatScript source{c.u};
    EXPECT_EQ(P3::release_point(c.radius, source), c.expected);
  }
}

TEST(NdPointTest, ReleasePointsLieInTheNonNegativeOctant) {
  RandomSource source = RandomSource::seeded(3);
  for (int n = 0; n < 20000; ++n) {
    const P3 p = P3::release_point(61.2f, source);
    for (std::int32_t c : p.r) ASSERT_GE(c, 0);
    ASSERT_LE(p.distance(), 61.2f);
    ASSERT_GT(p.distance(), 61.2f - 2.0f);
  }
}

TEST(NdLatticeTest, CellIndicesOfTheProgramWindow) {
  const nd_lattice<3> storage(1600);
  struct Case {
    P3 p;
    std::int64_t index;
  };
  const std::vector<Case> cases = {
      {{{0, 0, 0}}, 2049280800}, {{{-800, -800, -800}}, 0},    {{{799, 799, 799}}, 4095999999},
      {{{-799, -800, -800}}, 1}, {{{-800, -799, -800}}, 1600}, {{{-800, -800, -799}}, 2560000},
  };
  for (const Case& c : cases) {
    EXPECT_TRUE(storage.in_window(c.p));
    EXPECT_EQ(storage.index_of(c.p), c.index);
  }
  EXPECT_FALSE(storage.in_window({{800, 0, 0}}));
  EXPECT_FALSE(storage.in_window({{0, 0, -801}}));
  EXPECT_EQ(storage.interior_extent(), 798);
}

// As for the square lattice: occupancy and cell states agree with a plain set
// of positions everywhere, for windows that the particles overrun.
template <std::size_t D>
void check_unbounded(std::uint32_t grid_size, int spread, int occupied_count) {
  using P = nd_point<D>;
  using Storage = nd_lattice<D>;
  SCOPED_TRACE(testing::Message() << "D = " << D << ", grid_size = " << grid_size);
  Storage storage(grid_size);
  std::set<std::array<std::int32_t, D>> occupied;
  RandomSource source = RandomSource::seeded(grid_size + 17 * D);
  for (int n = 0; n < occupied_count; ++n) {
    P p;
    for (auto& c : p.r) {
      c = static_cast<std::int32_t>(source.uniform_int(0, 2 * spread + 1)) - spread;
    }
    storage.occupy(p);
    occupied.insert(p.r);
  }
  std::size_t outside = 0;
  for (const auto& r : occupied) outside += storage.in_window(P{r}) ? 0 : 1;
  EXPECT_EQ(storage.outside_count(), outside);
  // Every position of the cube [-spread - 2, spread + 2]^D.
  const int side = 2 * spread + 5;
  std::int64_t total = 1;
  for (std::size_t k = 0; k < D; ++k) total *= side;
  for (std::int64_t n = 0; n < total; ++n) {
    P p;
    std::int64_t rest = n;
    for (auto& c : p.r) {
      c = static_cast<std::int32_t>(rest % side) - spread - 2;
      rest /= side;
    }
    typename Storage::bits expected = occupied.contains(p.r) ? Storage::State::occupied : 0;
    for (std::uint32_t i = 0; i < P::direction_count; ++i) {
      if (occupied.contains(p.neighbour(i).r)) expected |= Storage::State::neighbour(i);
    }
    ASSERT_EQ(storage.is_occupied(p), occupied.contains(p.r)) << n;
    ASSERT_EQ(storage.cell_bits(p), expected) << n;
  }
}

TEST(NdLatticeTest, BehavesAsAnInfiniteLatticeForEveryWindow) {
  for (std::uint32_t grid_size : {0u, 1u, 2u, 5u, 8u}) {
    check_unbounded<3>(grid_size, 6, 400);
    check_unbounded<1>(grid_size, 10, 8);
    check_unbounded<2>(grid_size, 8, 60);
    check_unbounded<4>(grid_size, 3, 200);
  }
}

TEST(NdLatticeTest, OccupyIsIdempotent) {
  nd_lattice<3> storage(8);
  storage.occupy({{1, 2, 3}});
  storage.occupy({{1, 2, 3}});
  storage.occupy({{9, 0, 0}});
  storage.occupy({{9, 0, 0}});
  EXPECT_TRUE(storage.is_occupied({{1, 2, 3}}));
  EXPECT_TRUE(storage.is_occupied({{9, 0, 0}}));
  EXPECT_FALSE(storage.is_occupied({{0, 0, 0}}));
  EXPECT_EQ(storage.outside_count(), 1u);
}

TEST(NdLatticeTest, TheCubicWindowCostsOnlyTouchedPages) {
  // 4,096,000,000 cells, paged; touching a few of them, at the corners too,
  // must not fill the rest.
  nd_lattice<3> storage(1600);
  storage.occupy(P3::origin());
  storage.occupy({{799, 799, 799}});
  storage.occupy({{-800, -800, -800}});
  EXPECT_TRUE(storage.is_occupied({{799, 799, 799}}));
  EXPECT_FALSE(storage.is_occupied({{0, 0, 1}}));
}

// The paged window against the flat one it replaced: the same states for
// every read, near particles scattered over the whole program window and in
// empty space, through both the checked and the unchecked read.
TEST(NdLatticeTest, PagedWindowReadsAsTheFlatOne) {
  nd_lattice<3> paged(1600);
  nd_lattice<3, ZeroedCells> flat(1600);
  RandomSource source = RandomSource::seeded(11);
  const auto draw = [&](int spread) {
    P3 p;
    for (auto& c : p.r)
      c = static_cast<std::int32_t>(source.uniform_int(0, 2 * spread + 1)) - spread;
    return p;
  };
  std::vector<P3> particles;
  for (int n = 0; n < 3000; ++n) {
    // Half in a small cluster, half anywhere in the interior.
    particles.push_back(draw(n % 2 == 0 ? 20 : 797));
    paged.occupy(particles.back());
    flat.occupy(particles.back());
  }
  const auto same = [&](const P3& p) {
    ASSERT_EQ(paged.cell_bits(p), flat.cell_bits(p));
    ASSERT_EQ(paged.cell_bits_inside(p), flat.cell_bits_inside(p));
    ASSERT_EQ(paged.is_occupied(p), flat.is_occupied(p));
  };
  for (const P3& q : particles) {
    same(q);
    for (std::uint32_t i = 0; i < P3::direction_count; ++i) same(q.neighbour(i));
  }
  for (int n = 0; n < 200000; ++n) same(draw(n % 2 == 0 ? 24 : 798));
}

}  // namespace
}  // namespace dla::lattice
