// sparse_occupancy against a plain set of sites: occupancy and cell states
// everywhere near random aggregates (negative coordinates, tile edges, a
// directory that has to grow), and free_half_side never claiming a box that
// holds a touched site while staying within a small factor of the largest.
#include "dla/lattice/sparse_occupancy.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <set>
#include <vector>

#include "dla/random/random_source.hpp"

namespace dla::lattice {
namespace {

template <std::size_t D>
struct plain_sites {
  std::set<std::array<std::int32_t, D>> occupied;

  bool touched(const std::array<std::int32_t, D>& p) const {
    if (occupied.count(p) != 0) return true;
    for (std::size_t a = 0; a < D; ++a) {
      for (int s : {1, -1}) {
        auto q = p;
        q[a] += s;
        if (occupied.count(q) != 0) return true;
      }
    }
    return false;
  }
  // The Chebyshev distance from p to the nearest touched site.
  std::int64_t touched_distance(const std::array<std::int32_t, D>& p) const {
    std::int64_t best = INT64_MAX;
    const auto consider = [&](const std::array<std::int32_t, D>& t) {
      std::int64_t d = 0;
      for (std::size_t a = 0; a < D; ++a) {
        d = std::max<std::int64_t>(d, std::abs(std::int64_t{t[a]} - p[a]));
      }
      best = std::min(best, d);
    };
    for (const auto& o : occupied) {
      consider(o);
      for (std::size_t a = 0; a < D; ++a) {
        for (int s : {1, -1}) {
          auto q = o;
          q[a] += s;
          consider(q);
        }
      }
    }
    return best;
  }
};

template <std::size_t D>
void check_against_plain(std::uint64_t seed, std::int32_t spread, int particles) {
  auto rng = random::RandomSource::seeded(seed);
  sparse_occupancy<D> space;
  plain_sites<D> plain;
  // A random connected-ish blob: a random walk of occupied sites, plus a few
  // far-away sites that make the directory grow.
  std::array<std::int32_t, D> p{};
  for (int i = 0; i < particles; ++i) {
    const std::uint32_t d = rng.uniform_int(0, 2 * D);
    p[d / 2] += (d & 1) != 0 ? -1 : 1;
    space.occupy(p);
    plain.occupied.insert(p);
  }
  std::array<std::int32_t, D> far{};
  far[0] = -spread;
  far[D - 1] = spread / 2 + 1;
  space.occupy(far);
  plain.occupied.insert(far);

  const auto random_point = [&](std::int32_t range) {
    std::array<std::int32_t, D> q;
    for (auto& c : q) c = static_cast<std::int32_t>(rng.uniform_int(0, 2 * range + 1)) - range;
    return q;
  };
  for (int i = 0; i < 3000; ++i) {
    const auto q = i % 2 == 0 ? random_point(40) : random_point(spread + 50);
    ASSERT_EQ(space.is_occupied(q), plain.occupied.count(q) != 0);
    ASSERT_EQ(space.is_touched(q), plain.touched(q));
    std::uint32_t state = plain.occupied.count(q) != 0 ? 1u << (2 * D) : 0u;
    for (std::uint32_t dir = 0; dir < 2 * D; ++dir) {
      auto n = q;
      n[dir / 2] += (dir & 1) != 0 ? -1 : 1;
      if (plain.occupied.count(n) != 0) state |= 1u << dir;
    }
    ASSERT_EQ(space.cell_bits(q), plain.touched(q) ? state : 0u);
    const std::int64_t k = space.free_half_side(q);
    const std::int64_t largest = plain.touched_distance(q) - 1;
    if (k > 0) {
      ASSERT_LE(k, largest) << "a box with a touched site in it";
    }
    if (largest >= 8) {
      ASSERT_GE(4 * k, largest) << "a box far smaller than the free one";
    }
    if (k != 0) {
      ASSERT_GE(k, 2);
    }
  }
}

TEST(SparseOccupancy, AgreesWithAPlainSetOfSites) {
  check_against_plain<2>(1, 300, 2000);
  check_against_plain<2>(2, 5000, 500);  // the directory grows several times
  check_against_plain<3>(3, 200, 1500);
  check_against_plain<3>(4, 1000, 300);
}

TEST(SparseOccupancy, EmptySpaceAndOneSite) {
  sparse_occupancy<2> space;
  EXPECT_FALSE(space.is_touched({0, 0}));
  EXPECT_GT(space.free_half_side({0, 0}), 1000000);
  space.occupy({0, 0});
  EXPECT_EQ(space.cell_bits({0, 0}), 1u << 4);
  EXPECT_EQ(space.cell_bits({1, 0}), 1u << 1);   // its -x neighbour
  EXPECT_EQ(space.cell_bits({0, -1}), 1u << 2);  // its +y neighbour
  EXPECT_EQ(space.cell_bits({1, 1}), 0u);
  EXPECT_EQ(space.free_half_side({1, 1}), 0);
  // Touched sites reach to distance 1: a box of half-side k around (k + 2, 0)
  // stops one short of (1, 0).
  EXPECT_EQ(space.free_half_side({3, 0}), 0);
  EXPECT_GE(space.free_half_side({4, 0}), 2);
  EXPECT_LE(space.free_half_side({4, 0}), 2);
  EXPECT_EQ(space.free_half_side({-1000, 0}), 998);
}

}  // namespace
}  // namespace dla::lattice
