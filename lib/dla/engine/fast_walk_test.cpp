// Tests of fast_walk: its runs against the plain engine (one `update` at a
// time) on many random cases, compared after every chunk of updates, draw for
// draw; the direction decoding against RandomSource's own draw; and the
// distance map against distances counted directly.
#include "dla/engine/fast_walk.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <iterator>
#include <ostream>
#include <set>
#include <span>
#include <vector>

#include "dla/engine/dla_system.hpp"
#include "dla/engine/run.hpp"
#include "dla/engine/walker.hpp"
#include "dla/lattice/distance_map.hpp"
#include "dla/lattice/square_lattice.hpp"
#include "dla/random/random_source.hpp"

namespace dla::engine {
namespace {

using lattice::square_point;
using P3 = lattice::nd_point<3>;
using random::RandomSource;

// Stretches of every length from 0 to 300 from several states: the state
// afterwards and the point reached are those of as many direction draws.
template <typename P>
void expect_free_steps_draw_like_the_direction_draw(const P& start) {
  for (std::uint64_t seed : {0u, 1u, 99u}) {
    RandomSource fast = RandomSource::seeded(seed);
    RandomSource plain = RandomSource::seeded(seed);
    P here = start;
    P there = start;
    for (std::uint32_t steps = 0; steps <= 300; ++steps) {
      here = walk_free_steps(fast, here, steps);
      for (std::uint32_t n = 0; n < steps; ++n) {
        there = there.neighbour(plain.uniform_int(0, P::direction_count));
      }
      ASSERT_EQ(here, there) << "seed " << seed << ", " << steps << " steps";
      for (int k = 0; k < 4; ++k) ASSERT_EQ(fast.state(k), plain.state(k));
    }
  }
}

TEST(FastWalkTest, FreeStepsDrawLikeTheDirectionDraw) {
  expect_free_steps_draw_like_the_direction_draw(square_point{3, -4});
  expect_free_steps_draw_like_the_direction_draw(P3{{-2, 0, 5}});
}

TEST(FastWalkTest, TheLongestStretchKeepsItsCounts) {
  // A walker far out, every move of one stretch in one direction or spread:
  // the longest stretch must still come out exact.
  using code = direction_code<P3::direction_count>;
  RandomSource fast = RandomSource::seeded(5);
  RandomSource plain = RandomSource::seeded(5);
  P3 there{{1000, -1000, 7}};
  const P3 here = walk_free_steps(fast, there, code::max_steps);
  for (std::uint32_t n = 0; n < code::max_steps; ++n)
    there = there.neighbour(plain.uniform_int(0, 6));
  EXPECT_EQ(here, there);
  EXPECT_EQ(fast.state(0), plain.state(0));
  for (std::uint32_t direction = 0; direction < 6; ++direction) {
    // All moves along one direction: the packed field at its extreme.
    std::uint64_t sum = 0;
    for (std::uint32_t i = direction * 4; i < direction * 4 + 4; ++i) {
      if (code::table[i] != 0) sum = code::table[i] * code::max_steps;
    }
    const auto moves = code::unpack(sum);
    for (std::size_t k = 0; k < 3; ++k) {
      const std::int64_t expected =
          k == direction / 2 ? (direction % 2 == 0 ? 1 : -1) * std::int64_t{code::max_steps} : 0;
      EXPECT_EQ(moves[k], expected) << "direction " << direction << ", axis " << k;
    }
  }
}

TEST(FastWalkTest, TheSquareRootBoundNeverExceedsTheFloor) {
  // Every value up to 2^20, the squares and their neighbours up to 2^32, and
  // random values: never above floor(sqrt(a)), never two below.
  const auto check = [](std::int64_t a) {
    auto root = static_cast<std::int64_t>(std::sqrt(static_cast<double>(a)));
    while (root * root > a) --root;
    while ((root + 1) * (root + 1) <= a) ++root;
    const std::int64_t bound = floor_sqrt_bound(a);
    ASSERT_LE(bound, root) << a;
    ASSERT_GE(bound, root - 1) << a;
  };
  for (std::int64_t a = 0; a <= (1 << 20); ++a) check(a);
  for (std::int64_t r = 1024; r < 65536; ++r) {
    for (std::int64_t a : {r * r - 1, r * r, r * r + 1}) check(a);
  }
  RandomSource draw = RandomSource::seeded(3);
  for (int n = 0; n < 100000; ++n) check(static_cast<std::int64_t>(draw.next64() >> 32));
}

TEST(FastWalkTest, TheDistanceMapBoundsTheLatticeDistance) {
  // Particles near each other, near the window's edge and outside it; every
  // cell's entry must be min(reach, L1 distance to the nearest).
  constexpr std::int32_t kGrid = 300;
  constexpr std::int32_t kReach = lattice::square_distance_map::kReach;
  const std::vector<square_point> particles = {{0, 0}, {3, 1}, {-140, 20}, {149, -150}, {170, 0}};
  lattice::square_distance_map map(kGrid);
  for (square_point p : particles) map.add(p);
  for (std::int32_t y = -kGrid / 2; y < kGrid - kGrid / 2; ++y) {
    for (std::int32_t x = -kGrid / 2; x < kGrid - kGrid / 2; ++x) {
      std::int32_t nearest = kReach;
      for (square_point p : particles) {
        nearest = std::min(nearest, std::abs(x - p.x) + std::abs(y - p.y));
      }
      ASSERT_TRUE(map.in_window({x, y}));
      ASSERT_EQ(map.distance({x, y}), nearest) << x << "," << y;
    }
  }
  EXPECT_FALSE(map.in_window({150, 0}));
  EXPECT_FALSE(map.in_window({0, -151}));
}

TEST(FastWalkTest, TheCubicDistanceMapBoundsTheLatticeDistance) {
  // Blocks of kBlock^3 cells: an entry is the distance from its block's box,
  // so it never exceeds a cell's own distance and falls short by less than
  // 3 kBlock.
  constexpr std::int32_t kGrid = 40;
  constexpr std::int32_t kReach = lattice::cubic_distance_map::kReach;
  constexpr std::int32_t kSlack = 3 * (lattice::cubic_distance_map::kBlock - 1);
  const std::vector<P3> particles = {{{0, 0, 0}}, {{5, -3, 2}}, {{-20, 19, 0}}, {{25, 0, -30}}};
  lattice::cubic_distance_map map(kGrid);
  for (const P3& p : particles) map.add(p);
  int exact = 0;
  for (std::int32_t z = -kGrid / 2; z < kGrid / 2; ++z) {
    for (std::int32_t y = -kGrid / 2; y < kGrid / 2; ++y) {
      for (std::int32_t x = -kGrid / 2; x < kGrid / 2; ++x) {
        std::int32_t nearest = kReach;
        for (const P3& p : particles) {
          nearest =
              std::min(nearest, std::abs(x - p.r[0]) + std::abs(y - p.r[1]) + std::abs(z - p.r[2]));
        }
        const P3 here{{x, y, z}};
        ASSERT_TRUE(map.in_window(here));
        const std::int32_t bound = map.distance(here);
        ASSERT_LE(bound, nearest) << x << "," << y << "," << z;
        ASSERT_GE(bound, nearest - kSlack) << x << "," << y << "," << z;
        exact += bound == nearest;
      }
    }
  }
  EXPECT_GT(exact, 0);
  EXPECT_FALSE(map.in_window(P3{{20, 0, 0}}));
  EXPECT_FALSE(map.in_window(P3{{0, 0, -21}}));
}

struct RunCase {
  std::uint64_t seed;
  std::uint64_t particles;
  float stick_probability;
  std::int32_t grid_size;
};

std::ostream& operator<<(std::ostream& out, const RunCase& c) {
  return out << "seed " << c.seed << ", " << c.particles << " particles, p " << c.stick_probability
             << ", grid " << c.grid_size;
}

// The same run made by fast_walk in chunks of random sizes and by the plain
// engine one update at a time: after every chunk both systems must agree on
// the walker, the particles and the random state.
template <typename System, typename Make>
void expect_same_as_plain(const RunCase& c, Make make) {
  SCOPED_TRACE(testing::Message() << c);
  System fast = make(c);
  System plain = make(c);
  fast_walk<System> walk(fast);
  RandomSource chunks = RandomSource::seeded(c.seed ^ 0x5EED);
  std::uint64_t updates = 0;
  while (fast.running()) {
    // Mostly long chunks, sometimes a single update.
    const std::uint64_t chunk = chunks.uniform_int(0, 8) == 0 ? 1 : chunks.uniform_int(1, 5000);
    const std::uint64_t done = walk.advance(fast, chunk);
    ASSERT_TRUE(done == chunk || !fast.running());
    for (std::uint64_t n = 0; n < done; ++n) plain.update();
    updates += done;
    ASSERT_EQ(fast.walker(), plain.walker()) << "after update " << updates;
    ASSERT_EQ(fast.particles().size(), plain.particles().size()) << "after update " << updates;
    for (int k = 0; k < 4; ++k) ASSERT_EQ(fast.rng().state(k), plain.rng().state(k));
  }
  EXPECT_FALSE(plain.running());
  EXPECT_EQ(fast.particles(), plain.particles());
  EXPECT_EQ(walk.advance(fast, 10), 0u);  // after the end: nothing
}

// Random cases: seeds, sizes, probabilities from 10^-4 to 1 and windows from
// none at all (every particle outside) to the program's.
std::vector<RunCase> random_cases(std::uint64_t seed, int count, std::uint64_t max_particles,
                                  std::span<const std::int32_t> grids) {
  RandomSource draw = RandomSource::seeded(seed);
  std::vector<RunCase> cases;
  for (int n = 0; n < count; ++n) {
    const float probability =
        std::pow(10.0f, -4.0f * draw.uniform_float(0.0f, 1.0f) * draw.uniform_float(0.0f, 1.0f));
    const std::uint64_t particles =
        probability < 0.01f ? 12
                            : 2 + draw.uniform_int(0, static_cast<std::uint32_t>(max_particles));
    cases.push_back({draw.next64(), particles, probability,
                     grids[draw.uniform_int(0, static_cast<std::uint32_t>(grids.size()))]});
  }
  return cases;
}

TEST(FastWalkTest, SquareRunsMatchThePlainEngine) {
  const std::int32_t grids[] = {0, 16, 48, 128, 400, 1600};
  std::vector<RunCase> cases = random_cases(1, 20, 400, grids);
  // Probability 1, a tiny probability, and runs that outgrow their window.
  cases.push_back({7, 700, 1.0f, 1600});
  cases.push_back({3, 6, 0.0002f, 1600});
  cases.push_back({5, 600, 1.0f, 64});
  cases.push_back({9, 400, 0.5f, 40});
  for (const RunCase& c : cases) {
    expect_same_as_plain<SquareSystem>(c, [](const RunCase& r) {
      return square_system(r.seed, r.particles, r.stick_probability, r.grid_size);
    });
  }
}

// A source that notes a contact draw of exactly 1.0, which at probability 1
// does not stick.
struct NotingSource {
  RandomSource source;
  bool drew_one = false;
  std::uint32_t uniform_int(std::uint32_t low, std::uint32_t high) {
    return source.uniform_int(low, high);
  }
  float uniform_float(float low, float high) { return source.uniform_float(low, high); }
  float uniform_unit_closed() {
    const float draw = source.uniform_unit_closed();
    drew_one = drew_one || draw == 1.0f;
    return draw;
  }
};

TEST(FastWalkTest, AContactDrawOfExactlyOneAtProbabilityOne) {
  // Seed 237000 (found by a search over seeds) draws exactly 1.0 in a contact
  // draw before its sixth particle joins: the walker must go on next to the
  // aggregate in the fast run as in the plain one.
  constexpr std::uint64_t kSeed = 237000;
  dla_system<NotingSource, square_point, lattice::square_lattice, local_random_walker> noted =
      decltype(noted)::start(NotingSource{RandomSource::seeded(kSeed)},
                             lattice::square_lattice(1600), 6, 1.0f);
  while (noted.running()) noted.update();
  ASSERT_TRUE(noted.rng().drew_one);
  expect_same_as_plain<SquareSystem>({kSeed, 40, 1.0f, 1600}, [](const RunCase& r) {
    return square_system(r.seed, r.particles, r.stick_probability, r.grid_size);
  });
}

TEST(FastWalkTest, CubicRunsMatchThePlainEngine) {
  const std::int32_t grids[] = {0, 10, 24, 64, 1600};
  std::vector<RunCase> cases = random_cases(2, 12, 150, grids);
  cases.push_back({7, 400, 1.0f, 1600});
  cases.push_back({4, 4, 0.001f, 1600});
  cases.push_back({7, 300, 1.0f, 40});
  for (const RunCase& c : cases) {
    expect_same_as_plain<CubicSystem>(c, [](const RunCase& r) {
      return cubic_system(r.seed, r.particles, r.stick_probability,
                          static_cast<std::uint32_t>(r.grid_size));
    });
  }
}

TEST(FastWalkTest, TheCubicDistanceMapCostsLessThanTheCells) {
  // The cells' pages that a run writes hold its particles and their
  // neighbours; the map's pages, a tile of 64^3 cells each, must cost no more.
  CubicSystem system = cubic_system(7, 2000, 1.0f);
  fast_walk<CubicSystem> walk(system);
  walk.run(system);
  std::set<std::int64_t> cell_pages;
  for (const P3& p : system.particles()) {
    cell_pages.insert(system.space().index_of(p) >> 12);
    for (std::uint32_t i = 0; i < P3::direction_count; ++i) {
      cell_pages.insert(system.space().index_of(p.neighbour(i)) >> 12);
    }
  }
  const std::uint64_t map_bytes = walk.distance_map().bytes_used();
  EXPECT_GT(map_bytes, 0u);
  EXPECT_LE(map_bytes, cell_pages.size() * 4096);
}

}  // namespace
}  // namespace dla::engine
