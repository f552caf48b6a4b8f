// Tests of the nearest-particle index against a brute-force search: exact
// where it says so, a true lower bound elsewhere (and not a useless one), the
// same bits whether built at once or particle by particle across its
// rebuilds, and every centre within 2 of a point among its near cells.
#include "dla/continuum/nearest_index.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "dla/random/directions.hpp"
#include "dla/random/random_source.hpp"

namespace dla::continuum {
namespace {

using random::RandomSource;

template <int D>
std::vector<real_point<D>> scattered(std::size_t n, double spread, std::uint64_t seed) {
  auto rng = RandomSource::seeded(seed);
  std::vector<real_point<D>> points(n);
  for (auto& p : points) {
    for (auto& x : p) x = spread * random::signed_unit_double(rng);
  }
  return points;
}

template <int D>
struct brute {
  double distance;
  std::uint32_t particle;
};

template <int D>
brute<D> brute_nearest(const std::vector<real_point<D>>& points, const real_point<D>& p) {
  brute<D> b{std::numeric_limits<double>::infinity(), 0};
  for (std::uint32_t id = 0; id < points.size(); ++id) {
    const double d = std::sqrt(distance2<D>(points[id], p));
    if (d < b.distance) b = {d, id};
  }
  return b;
}

template <typename T>
class NearestIndexTest : public ::testing::Test {};
using Dimensions = ::testing::Types<std::integral_constant<int, 2>, std::integral_constant<int, 3>>;
TYPED_TEST_SUITE(NearestIndexTest, Dimensions);

// Clusters of points at several scales (dense, sparse, beyond the first
// grid), queried near them and far away.
TYPED_TEST(NearestIndexTest, AnswersAsTheBruteForceSearchDoes) {
  constexpr int D = TypeParam::value;
  struct scene {
    std::size_t n;
    double spread;
  };
  for (const scene s : {scene{1, 0.0}, scene{50, 3.0}, scene{400, 30.0}, scene{300, 900.0}}) {
    const auto points = scattered<D>(s.n, s.spread, s.n);
    nearest_index<D> index;
    index.build(points);
    auto rng = RandomSource::seeded(99);
    for (int q = 0; q < 3000; ++q) {
      real_point<D> p;
      const double reach = (q % 3 == 0) ? 5.0 * (s.spread + 10) : (s.spread + 4);
      for (auto& x : p) x = reach * random::signed_unit_double(rng);
      const auto got = index.query(p);
      const auto want = brute_nearest<D>(points, p);
      if (got.particle != nearest_index<D>::none) {
        ASSERT_EQ(got.distance, want.distance);
        ASSERT_EQ(got.particle, want.particle);
      } else {
        ASSERT_LE(got.distance, want.distance);
        // Within 2 the answer is exact; beyond, the bound is at least 2 and,
        // inside the grid, at least a fixed share of the true distance.
        ASSERT_GE(got.distance, std::min(want.distance, 2.0) - 1e-9);
        if (want.distance < index.half_width()) {
          ASSERT_GE(got.distance, want.distance / (6 * std::sqrt(D) + 1));
        }
      }
    }
  }
}

// A branching aggregate built as growth builds one, each particle touching an
// earlier one, out past the first grid: the field's cells are pruned by the
// touching neighbours and carried across the grid's doublings here. Queried
// at points among its branches and around it, every answer is a true lower
// bound (exact within 2), and near the particles a tight one: the field's
// bound loses at most twice the cell's half-diagonal and one unit of 1/8.
TYPED_TEST(NearestIndexTest, BoundsOnAGrownAggregateAreTrueAndTight) {
  constexpr int D = TypeParam::value;
  auto rng = RandomSource::seeded(12);
  std::vector<real_point<D>> points{real_point<D>{}};
  nearest_index<D> index;
  index.build(points);
  while (points.size() < 3000) {
    if (points.size() == 1500) {
      // A second seed near the first grid's edge (at 64), whose cluster
      // crosses it: the grid doubles and carries the field over, the cells
      // new to it taking the values of the particles near the old edge.
      real_point<D> far{};
      far[0] = 55;
      points.push_back(far);
      index.insert(points, 1500);
      continue;
    }
    // A new particle touching an earlier one, kept when it overlaps none:
    // three times in four one of the last two, outwards.
    const std::uint64_t u = rng.next64();
    const std::size_t pick =
        (u & 3) == 0 ? u % points.size()
                     : points.size() - 1 - (u >> 2) % std::min<std::size_t>(points.size(), 2);
    const real_point<D> p = points[pick] + random::direction<D>(rng);
    if ((u & 3) != 0 && norm2<D>(p) < norm2<D>(points[pick])) continue;
    if (index.query(p).distance < 1.0 - 1e-9) continue;
    points.push_back(p);
    index.insert(points, static_cast<std::uint32_t>(points.size() - 1));
  }
  ASSERT_GT(index.half_width(), 64.0);
  nearest_index<D> built;
  built.build(points);
  for (int q = 0; q < 4000; ++q) {
    const auto& centre = points[rng.next64() % points.size()];
    const double spread = (q % 4 == 0) ? 40.0 : 6.0;
    real_point<D> p = centre;
    for (auto& x : p) x += spread * random::signed_unit_double(rng);
    const auto got = index.query(p);
    const auto want = brute_nearest<D>(points, p);
    const auto again = built.query(p);
    ASSERT_EQ(got.distance, again.distance);
    if (got.particle != nearest_index<D>::none) {
      ASSERT_EQ(got.distance, want.distance);
      continue;
    }
    ASSERT_LE(got.distance, want.distance);
    ASSERT_GE(got.distance, std::min(want.distance, 2.0) - 1e-9);
    if (want.distance < 7.0) {
      ASSERT_GE(got.distance, want.distance - 2 * std::sqrt(D) - 0.125 - 1e-9);
    }
  }
}

TYPED_TEST(NearestIndexTest, IncrementalInsertsAnswerWithTheBitsOfOneBuild) {
  constexpr int D = TypeParam::value;
  // Points spreading outwards, so the incremental index is rebuilt larger
  // several times on the way.
  auto points = scattered<D>(2000, 1.0, 3);
  for (std::size_t k = 0; k < points.size(); ++k) {
    points[k] = (1.0 + static_cast<double>(k) * 0.3) * points[k];
  }
  nearest_index<D> grown;
  grown.build(std::span(points).first(1));
  for (std::uint32_t id = 1; id < points.size(); ++id) grown.insert(points, id);
  nearest_index<D> built;
  built.build(points);
  EXPECT_EQ(grown.half_width(), built.half_width());
  EXPECT_GT(grown.half_width(), 64.0);  // it did grow
  auto rng = RandomSource::seeded(4);
  for (int q = 0; q < 5000; ++q) {
    real_point<D> p;
    for (auto& x : p) x = 700 * random::signed_unit_double(rng);
    const auto a = grown.query(p);
    const auto b = built.query(p);
    ASSERT_EQ(a.distance, b.distance);
    ASSERT_EQ(a.particle, b.particle);
  }
}

TYPED_TEST(NearestIndexTest, NearCellsHoldEveryCentreWithinTwo) {
  constexpr int D = TypeParam::value;
  const auto points = scattered<D>(3000, 12.0, 8);
  nearest_index<D> index;
  index.build(points);
  auto rng = RandomSource::seeded(5);
  for (int q = 0; q < 500; ++q) {
    real_point<D> p;
    for (auto& x : p) x = 13 * random::signed_unit_double(rng);
    std::vector<bool> seen(points.size());
    index.for_each_near(p, [&](std::uint32_t id, const real_point<D>& centre) {
      seen[id] = true;
      EXPECT_EQ(centre, points[id]);
    });
    for (std::uint32_t id = 0; id < points.size(); ++id) {
      if (distance2<D>(points[id], p) <= 4.0) {
        ASSERT_TRUE(seen[id]) << id;
      }
    }
  }
}

}  // namespace
}  // namespace dla::continuum
