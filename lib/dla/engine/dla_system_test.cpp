// Tests of dla_system: the draws each update makes (with a scripted random
// source), whole runs against a plain reading of the rules, independence from
// the storage window, the positions file export, and snapshots: a restored
// system continues as the original, states no run reaches are refused.
#include "dla/engine/dla_system.hpp"

#include <gtest/gtest.h>

#include <array>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <vector>

#include "dla/engine/fast_walk.hpp"
#include "dla/engine/walker.hpp"
#include "dla/io/write_positions.hpp"
#include "dla/lattice/nd_lattice.hpp"
#include "dla/lattice/square_lattice.hpp"
#include "dla/random/random_source.hpp"
#include "run_program.hpp"

namespace dla::engine {
namespace {

using lattice::nd_lattice;
using lattice::nd_point;
using lattice::square_lattice;
using lattice::square_point;
using random::RandomSource;

using P3 = nd_point<3>;
using SquareSystem = dla_system<RandomSource, square_point, square_lattice, local_random_walker>;
using CubicSystem = dla_system<RandomSource, P3, nd_lattice<3>, local_random_walker>;

// A random source that plays back scripted draws and counts every draw by
// kind, so that a test can see exactly which draws one update made.
struct ScriptedSource {
  std::deque<std::uint32_t> directions{};
  std::deque<float> release_draws{};
  std::deque<float> contact_draws{};
  int int_count = 0;
  int float_count = 0;
  int contact_count = 0;

  std::uint32_t uniform_int(std::uint32_t low, std::uint32_t) {
    ++int_count;
    if (directions.empty()) {
      ADD_FAILURE() << "unscripted direction draw";
      return low;
    }
    const std::uint32_t v = directions.front();
    directions.pop_front();
    return v;
  }
  float uniform_float(float low, float) {
    ++float_count;
    if (release_draws.empty()) {
      ADD_FAILURE() << "unscripted release draw";
      return low;
    }
    const float v = release_draws.front();
    release_draws.pop_front();
    return v;
  }
  float uniform_unit_closed() {
    ++contact_count;
    if (contact_draws.empty()) {
      ADD_FAILURE() << "unscripted contact draw";
      return 1.0f;
    }
    const float v = contact_draws.front();
    contact_draws.pop_front();
    return v;
  }
};

// The coordinates of a position as a plain array, for sets and rows.
std::array<std::int32_t, 2> coordinates(const square_point& p) {
  return {p.x, p.y};
}
std::array<std::int32_t, 3> coordinates(const P3& p) {
  return p.r;
}

using ScriptedSystem =
    dla_system<ScriptedSource, square_point, square_lattice, local_random_walker>;

struct Draws {
  int ints;
  int floats;
  int contacts;
  friend bool operator==(const Draws&, const Draws&) = default;
};

std::ostream& operator<<(std::ostream& out, const Draws& d) {
  return out << "{ints " << d.ints << ", floats " << d.floats << ", contacts " << d.contacts << "}";
}

// Runs one update and returns the draws it made.
Draws update_counting(ScriptedSystem& system) {
  const ScriptedSource& rng = system.rng();
  const Draws before{rng.int_count, rng.float_count, rng.contact_count};
  system.update();
  return {rng.int_count - before.ints, rng.float_count - before.floats,
          rng.contact_count - before.contacts};
}

// A system whose storage holds `obstacles` besides the seed particle: cells
// that are occupied without being particles, to put a walker next to
// something where the test needs it.
ScriptedSystem scripted_system(ScriptedSource source, const std::vector<square_point>& obstacles,
                               float stick_probability = 0.5f) {
  square_lattice storage(64);
  for (square_point p : obstacles) storage.occupy(p);
  return ScriptedSystem::start(std::move(source), std::move(storage), 100, stick_probability);
}

TEST(DlaSystemTest, StartsWithTheSeedParticleAndItsRadii) {
  const SquareSystem system =
      SquareSystem::start(RandomSource::seeded(0), square_lattice(1600), 10, 0.5f);
  EXPECT_TRUE(system.running());
  ASSERT_EQ(system.particles().size(), 1u);
  EXPECT_EQ(system.particles()[0], square_point::origin());
  EXPECT_TRUE(system.space().is_occupied(square_point::origin()));
  EXPECT_EQ(system.add_radius(), 10.0f);
  EXPECT_EQ(system.kill_radius(), 20.0f);
  EXPECT_EQ(system.cluster_radius(), 0.0f);
  EXPECT_EQ(system.add_ratio(), 1.2f);
  EXPECT_EQ(system.kill_ratio(), 1.7f);
  EXPECT_FALSE(system.walker().has_value());
  EXPECT_EQ(system.rng().state(0), RandomSource::seeded(0).state(0));  // construction draws nothing
}

TEST(DlaSystemTest, SeedZeroFirstWalkerAndItsFirstSteps) {
  SquareSystem system = SquareSystem::start(RandomSource::seeded(0), square_lattice(1600), 2, 0.5f);
  system.update();
  ASSERT_EQ(system.walker(), (square_point{-9, 3}));
  const std::vector<square_point> path = {{-9, 4}, {-9, 3}, {-8, 3},  {-9, 3},
                                          {-9, 2}, {-9, 3}, {-10, 3}, {-10, 2}};
  for (std::size_t n = 0; n < path.size(); ++n) {
    system.update();
    ASSERT_EQ(system.walker(), path[n]) << "step " << n;
    if (n == 0) {
      // One release draw and six outputs for the first step's direction.
      RandomSource reference = RandomSource::seeded(0);
      for (int i = 0; i < 7; ++i) reference.next64();
      for (int k = 0; k < 4; ++k) EXPECT_EQ(system.rng().state(k), reference.state(k));
    }
  }
}

TEST(DlaSystemTest, ACompleteAggregateEndsTheRunWithoutDrawing) {
  for (std::uint64_t max_particles : {0u, 1u}) {
    SquareSystem system =
        SquareSystem::start(RandomSource::seeded(5), square_lattice(1600), max_particles, 1.0f);
    system.update();
    EXPECT_FALSE(system.running());
    system.update();  // after the end: changes nothing
    EXPECT_FALSE(system.running());
    EXPECT_EQ(system.particles(), std::vector<square_point>{square_point::origin()});
    for (int k = 0; k < 4; ++k) EXPECT_EQ(system.rng().state(k), RandomSource::seeded(5).state(k));
  }
}

TEST(DlaSystemTest, ANewWalkerIsNeitherMovedNorTestedWhenReleased) {
  // Released at (10, 0), next to an obstacle at (11, 0), with every contact
  // sure to stick: still no contact draw and no step in the releasing call.
  ScriptedSystem system = scripted_system({.release_draws = {0.0f}}, {{11, 0}}, 2.0f);
  EXPECT_EQ(update_counting(system), (Draws{0, 1, 0}));
  EXPECT_EQ(system.walker(), (square_point{10, 0}));
  EXPECT_EQ(system.particles().size(), 1u);
}

TEST(DlaSystemTest, AnOccupiedReleasePointReleasesNothing) {
  ScriptedSystem system = scripted_system({.release_draws = {0.0f, 0.25f}}, {{10, 0}});
  EXPECT_EQ(update_counting(system), (Draws{0, 1, 0}));
  EXPECT_FALSE(system.walker().has_value());
  EXPECT_EQ(update_counting(system), (Draws{0, 1, 0}));  // the next call draws again
  EXPECT_EQ(system.walker(), (square_point{0, 10}));
}

// Walks the walker released at (10, 0) nine steps in -x, to (1, 0), next to
// the origin; its contact draw there (0.9) does not stick.
ScriptedSystem walker_next_to_origin(std::deque<std::uint32_t> more_directions,
                                     std::deque<float> more_contacts) {
  ScriptedSource source{.directions = std::deque<std::uint32_t>(9, 1u),
                        .release_draws = {0.0f},
                        .contact_draws = {0.9f}};
  source.directions.insert(source.directions.end(), more_directions.begin(), more_directions.end());
  source.contact_draws.insert(source.contact_draws.end(), more_contacts.begin(),
                              more_contacts.end());
  ScriptedSystem system = scripted_system(std::move(source), {});
  system.update();
  for (int n = 0; n < 9; ++n) system.update();
  EXPECT_EQ(system.walker(), (square_point{1, 0}));
  EXPECT_EQ(system.rng().contact_count, 1);
  return system;
}

TEST(DlaSystemTest, ARefusedMoveCostsOneIntegerDrawAndNoFloatDraw) {
  ScriptedSystem system = walker_next_to_origin({1u}, {});
  EXPECT_EQ(update_counting(system), (Draws{1, 0, 0}));
  EXPECT_EQ(system.walker(), (square_point{1, 0}));
  EXPECT_EQ(system.particles().size(), 1u);
}

TEST(DlaSystemTest, TheKillTestComesBeforeTheOccupancyTest) {
  // An obstacle just beyond the kill radius 20, at (21, 0). The walker walks
  // out along +x to (20, 0), exactly on the kill radius, where it stays (its
  // contact draw with the obstacle fails). Stepping onto the obstacle's cell
  // discards it: no refusal, no contact draw.
  ScriptedSource source{.directions = std::deque<std::uint32_t>(11, 0u),
                        .release_draws = {0.0f},
                        .contact_draws = {0.9f}};
  ScriptedSystem system = scripted_system(std::move(source), {{21, 0}});
  system.update();
  for (int n = 0; n < 10; ++n) system.update();
  ASSERT_EQ(system.walker(), (square_point{20, 0}));
  EXPECT_EQ(system.rng().contact_count, 1);
  EXPECT_EQ(update_counting(system), (Draws{1, 0, 0}));
  EXPECT_FALSE(system.walker().has_value());
  EXPECT_EQ(system.particles().size(), 1u);
}

TEST(DlaSystemTest, OneContactDrawPerOccupiedNeighbourUpToTheFirstStick) {
  // The walker comes from (7, 7) down to (5, 5), whose neighbours (6, 5) and
  // (5, 4), directions 0 and 3, are occupied.
  struct Case {
    const char* name;
    float stick_probability;
    std::deque<float> contacts;
    int draws;
    bool sticks;
  };
  const std::vector<Case> cases = {
      {"both fail", 0.5f, {0.7f, 0.7f}, 2, false},
      {"first sticks", 0.5f, {0.2f}, 1, true},
      {"second sticks", 0.5f, {0.7f, 0.3f}, 2, true},
      {"a draw equal to the probability fails", 0.5f, {0.5f, 0.5f}, 2, false},
      {"1.0 does not stick at probability 1.0", 1.0f, {1.0f, 1.0f}, 2, false},
      {"just below 1.0 sticks at probability 1.0", 1.0f, {1.0f, 0.99999994f}, 2, true},
      {"a probability above 1 sticks at once", 1.5f, {1.0f}, 1, true},
      {"a probability of 0 never sticks", 0.0f, {0.0f, 0.0f}, 2, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScriptedSource source{.directions = {1u, 1u, 3u, 3u}, .release_draws = {0.125f}};
    source.contact_draws = c.contacts;
    ScriptedSystem system =
        scripted_system(std::move(source), {{6, 5}, {5, 4}}, c.stick_probability);
    system.update();
    ASSERT_EQ(system.walker(), (square_point{7, 7}));
    for (int n = 0; n < 3; ++n) EXPECT_EQ(update_counting(system), (Draws{1, 0, 0}));
    ASSERT_EQ(system.walker(), (square_point{5, 6}));
    EXPECT_EQ(update_counting(system), (Draws{1, 0, c.draws}));
    if (c.sticks) {
      EXPECT_FALSE(system.walker().has_value());
      EXPECT_EQ(system.particles(), (std::vector<square_point>{{0, 0}, {5, 5}}));
      EXPECT_TRUE(system.space().is_occupied({5, 5}));
      EXPECT_EQ(system.cluster_radius(), std::sqrt(50.0f));
      EXPECT_EQ(system.add_radius(), std::sqrt(50.0f) + 5.0f);
      EXPECT_EQ(system.kill_radius(), (std::sqrt(50.0f) + 5.0f) * 1.7f);
    } else {
      EXPECT_EQ(system.walker(), (square_point{5, 5}));
      EXPECT_EQ(system.particles().size(), 1u);
    }
  }
}

// The rules read as plainly as possible: float distances, a set of occupied
// positions, every neighbour looked up. The engine's integer kill test,
// neighbour flags and unchecked window reads must give the same run.
template <typename P>
struct PlainRun {
  RandomSource rng;
  std::uint64_t max_particles;
  float stick_probability;
  std::set<decltype(coordinates(P{}))> occupied{};
  std::vector<P> particles{P::origin()};
  Radii radii{};
  std::optional<P> walker{};
  bool running = true;

  bool is_occupied(const P& p) const { return occupied.contains(coordinates(p)); }

  void update() {
    if (!walker) {
      if (particles.size() >= max_particles) {
        running = false;
        return;
      }
      const P p = P::release_point(radii.add_radius, rng);
      if (!is_occupied(p)) walker = p;
      return;
    }
    const P c = walker->neighbour(rng.uniform_int(0, P::direction_count));
    const float d = c.distance();
    if (d > radii.kill_radius) {
      walker.reset();
      return;
    }
    if (is_occupied(c)) return;
    for (std::uint32_t i = 0; i < P::direction_count; ++i) {
      if (is_occupied(c.neighbour(i)) && rng.uniform_unit_closed() < stick_probability) {
        particles.push_back(c);
        occupied.insert(coordinates(c));
        radii.grow(d);
        walker.reset();
        return;
      }
    }
    walker = c;
  }
};

template <typename System, typename P, typename Storage>
void expect_same_as_plain_run(std::uint64_t seed, Storage storage, std::uint64_t max_particles,
                              float stick_probability) {
  SCOPED_TRACE(testing::Message() << "seed " << seed << ", p " << stick_probability);
  System system = System::start(RandomSource::seeded(seed), std::move(storage), max_particles,
                                stick_probability);
  PlainRun<P> plain{RandomSource::seeded(seed), max_particles, stick_probability};
  plain.occupied.insert(coordinates(P::origin()));
  std::uint64_t updates = 0;
  while (system.running()) {
    system.update();
    plain.update();
    ++updates;
    ASSERT_EQ(system.walker(), plain.walker) << "update " << updates;
  }
  EXPECT_FALSE(plain.running);
  EXPECT_EQ(system.particles(), plain.particles);
  for (int k = 0; k < 4; ++k) EXPECT_EQ(system.rng().state(k), plain.rng.state(k));
  EXPECT_EQ(system.kill_radius(), plain.radii.kill_radius);
}

TEST(DlaSystemTest, SquareRunsFollowThePlainRules) {
  for (std::uint64_t seed : {0u, 1u, 7u}) {
    for (float p : {0.5f, 1.0f}) {
      expect_same_as_plain_run<SquareSystem, square_point>(seed, square_lattice(1600), 250, p);
    }
  }
  // A window smaller than the kill disc: every read goes through the window test.
  expect_same_as_plain_run<SquareSystem, square_point>(3, square_lattice(20), 250, 0.7f);
}

TEST(DlaSystemTest, CubicRunsFollowThePlainRules) {
  for (std::uint64_t seed : {0u, 2u}) {
    expect_same_as_plain_run<CubicSystem, P3>(seed, nd_lattice<3>(1600), 120, 0.5f);
  }
  expect_same_as_plain_run<CubicSystem, P3>(4, nd_lattice<3>(10), 120, 1.0f);
}

// The fast path (fast_walk.hpp) against the same plain reading of the rules:
// whole runs in chunks of random sizes, the walker and the random state
// compared after every chunk.
template <typename System, typename P, typename Storage>
void expect_fast_path_same_as_plain_run(std::uint64_t seed, Storage storage,
                                        std::uint64_t max_particles, float stick_probability) {
  SCOPED_TRACE(testing::Message() << "seed " << seed << ", p " << stick_probability);
  System system = System::start(RandomSource::seeded(seed), std::move(storage), max_particles,
                                stick_probability);
  PlainRun<P> plain{RandomSource::seeded(seed), max_particles, stick_probability};
  plain.occupied.insert(coordinates(P::origin()));
  fast_walk<System> fast(system);
  RandomSource chunks = RandomSource::seeded(seed + 1);
  std::uint64_t updates = 0;
  while (system.running()) {
    const std::uint64_t done = fast.advance(system, 1 + chunks.uniform_int(0, 3000));
    for (std::uint64_t n = 0; n < done; ++n) plain.update();
    updates += done;
    ASSERT_EQ(system.walker(), plain.walker) << "after update " << updates;
    for (int k = 0; k < 4; ++k) ASSERT_EQ(system.rng().state(k), plain.rng.state(k));
  }
  EXPECT_FALSE(plain.running);
  EXPECT_EQ(system.particles(), plain.particles);
}

TEST(DlaSystemTest, TheFastPathFollowsThePlainRules) {
  expect_fast_path_same_as_plain_run<SquareSystem, square_point>(0, square_lattice(1600), 300,
                                                                 1.0f);
  // Outgrowing a small window; a tiny probability; a seed whose run draws a
  // contact draw of exactly 1.0 at probability 1 (it does not stick).
  expect_fast_path_same_as_plain_run<SquareSystem, square_point>(5, square_lattice(24), 300, 0.5f);
  expect_fast_path_same_as_plain_run<SquareSystem, square_point>(3, square_lattice(1600), 8,
                                                                 0.001f);
  expect_fast_path_same_as_plain_run<SquareSystem, square_point>(237000, square_lattice(1600), 20,
                                                                 1.0f);
  expect_fast_path_same_as_plain_run<CubicSystem, P3>(2, nd_lattice<3>(1600), 150, 1.0f);
  expect_fast_path_same_as_plain_run<CubicSystem, P3>(4, nd_lattice<3>(16), 150, 0.3f);
}

// Only an unbounded lattice grows the same aggregate whatever the window: a
// run that overruns a tiny window must match the same run in the program's
// window, particle for particle and draw for draw.
template <typename System, typename Storage>
void expect_window_independent(std::uint64_t seed, std::uint64_t max_particles, float p,
                               std::uint32_t small, std::uint32_t large) {
  SCOPED_TRACE(testing::Message() << "grid_size " << small << " vs " << large);
  System tiny = System::start(RandomSource::seeded(seed), Storage(small), max_particles, p);
  System wide = System::start(RandomSource::seeded(seed), Storage(large), max_particles, p);
  while (tiny.running()) tiny.update();
  while (wide.running()) wide.update();
  EXPECT_GT(tiny.space().outside_count(), 0u);  // the window was overrun
  EXPECT_EQ(wide.space().outside_count(), 0u);
  EXPECT_EQ(tiny.particles(), wide.particles());
  for (int k = 0; k < 4; ++k) EXPECT_EQ(tiny.rng().state(k), wide.rng().state(k));
}

TEST(DlaSystemTest, TheAggregateDoesNotDependOnTheWindow) {
  // 16, 24 and 0: overrun from the first walker on. 64: the kill disc fits
  // the window at first (unchecked reads) and outgrows it during the run.
  for (std::int32_t small : {16, 24, 0, 64}) {
    expect_window_independent<SquareSystem, square_lattice>(7, 1200, 1.0f, small, 1600);
  }
  expect_window_independent<CubicSystem, nd_lattice<3>>(7, 400, 1.0f, 16, 1600);
  expect_window_independent<CubicSystem, nd_lattice<3>>(7, 1500, 1.0f, 64, 1600);
}

TEST(DlaSystemTest, InvariantsHoldAfterARun) {
  SquareSystem system =
      SquareSystem::start(RandomSource::seeded(11), square_lattice(1600), 800, 0.3f);
  while (system.running()) system.update();
  const auto& particles = system.particles();
  ASSERT_EQ(particles.size(), 800u);
  EXPECT_EQ(particles[0], square_point::origin());
  std::set<std::array<std::int32_t, 2>> distinct;
  float largest = 0.0f;
  for (const square_point& p : particles) {
    EXPECT_TRUE(system.space().is_occupied(p));
    distinct.insert(coordinates(p));
    largest = std::max(largest, p.distance());
  }
  EXPECT_EQ(distinct.size(), particles.size());
  EXPECT_EQ(system.cluster_radius(), largest);
  EXPECT_EQ(system.kill_radius(), system.add_radius() * 1.7f);
  EXPECT_FALSE(system.walker().has_value());
}

// The system's particles written as a positions file.
template <typename System>
dla::expected<void> written(const System& system, const std::filesystem::path& path) {
  return dla::io::write_positions(path, std::span(system.particles()));
}

// The rows a positions file must hold for `particles`, built independently of
// the writer.
template <typename P>
std::string expected_file(const std::string& header, const std::vector<P>& particles) {
  std::string text = header + '\n';
  for (const P& p : particles) {
    const auto values = coordinates(p);
    for (std::size_t k = 0; k < values.size(); ++k) {
      if (k > 0) text += ',';
      text += std::to_string(values[k]);
    }
    text += '\n';
  }
  return text;
}

TEST(DlaSystemWrittenTest, WritesTheParticlesInJoiningOrder) {
  const testsupport::TempDir dir;
  struct Case {
    std::uint64_t max_particles;
    const char* exact;  // the whole file, when short enough to spell out
  };
  for (const Case& c : std::vector<Case>{{1, "x,y\n0,0\n"}, {0, "x,y\n0,0\n"}, {400, nullptr}}) {
    SCOPED_TRACE(c.max_particles);
    SquareSystem system =
        SquareSystem::start(RandomSource::seeded(2), square_lattice(1600), c.max_particles, 0.5f);
    while (system.running()) system.update();
    // An existing file is replaced, not appended to.
    testsupport::write_file(dir / "out.csv", std::string(20000, 'z'));
    ASSERT_TRUE(written(system, dir / "out.csv").has_value());
    const std::string text = testsupport::read_file(dir / "out.csv").value();
    EXPECT_EQ(text, expected_file("x,y", system.particles()));
    if (c.exact) {
      EXPECT_EQ(text, c.exact);
    } else {
      EXPECT_NE(text.find(",-"), std::string::npos);  // negative coordinates
    }
  }
}

TEST(DlaSystemWrittenTest, CubicFilesHaveThreeColumns) {
  const testsupport::TempDir dir;
  CubicSystem one = CubicSystem::start(RandomSource::seeded(1), nd_lattice<3>(64), 1, 1.0f);
  one.update();
  ASSERT_TRUE(written(one, dir / "one.csv").has_value());
  EXPECT_EQ(testsupport::read_file(dir / "one.csv"), "r0,r1,r2\n0,0,0\n");
  CubicSystem more = CubicSystem::start(RandomSource::seeded(1), nd_lattice<3>(64), 50, 1.0f);
  while (more.running()) more.update();
  ASSERT_TRUE(written(more, dir / "more.csv").has_value());
  EXPECT_EQ(testsupport::read_file(dir / "more.csv"), expected_file("r0,r1,r2", more.particles()));
}

TEST(DlaSystemWrittenTest, FailuresAreReturnedWithTheSystemError) {
  const testsupport::TempDir dir;
  std::filesystem::create_directory(dir / "a-directory");
  SquareSystem system =
      SquareSystem::start(RandomSource::seeded(2), square_lattice(1600), 30, 0.5f);
  while (system.running()) system.update();
  struct Case {
    std::filesystem::path path;
    int code;
  };
  const std::vector<Case> cases = {
      {dir / "missing" / "out.csv", ENOENT},
      {dir / "a-directory", EISDIR},
      // Creating succeeds; the write at the final flush meets a full device.
      {"/dev/full", ENOSPC},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    const auto result = written(system, c.path);
    ASSERT_FALSE(result.has_value());
    EXPECT_EQ(result.error().os_code, c.code);
  }
  // Nothing was created for the missing directory.
  EXPECT_FALSE(std::filesystem::exists(dir / "missing"));
  EXPECT_EQ(written(system, dir / "missing" / "out.csv").error().message,
            "No such file or directory (os error 2, kind NotFound)");
}

// Snapshots: a system rebuilt from a snapshot taken after k updates, on fresh
// storage, must end exactly as the run that was never taken apart, for every
// lattice and release rule, whether a walker was in flight or not.
template <typename System, typename Storage>
void expect_restored_run_continues(std::uint64_t seed, std::uint64_t max_particles, float p,
                                   std::uint32_t grid) {
  System whole = System::start(RandomSource::seeded(seed), Storage(grid), max_particles, p);
  std::uint64_t total = 0;
  while (whole.running()) {
    whole.update();
    ++total;
  }
  for (std::uint64_t k :
       {std::uint64_t{0}, std::uint64_t{1}, total / 3, total / 2 + 1, total - 1}) {
    SCOPED_TRACE(testing::Message() << "snapshot after " << k << " of " << total << " updates");
    System first = System::start(RandomSource::seeded(seed), Storage(grid), max_particles, p);
    for (std::uint64_t n = 0; n < k; ++n) first.update();
    auto restored = System::restore(first.snapshot(), Storage(grid));
    ASSERT_TRUE(restored.has_value()) << restored.error().message;
    System& second = *restored;
    EXPECT_EQ(second.particles(), first.particles());
    EXPECT_EQ(second.walker(), first.walker());
    std::uint64_t rest = 0;
    while (second.running()) {
      second.update();
      ++rest;
    }
    EXPECT_EQ(k + rest, total);
    EXPECT_EQ(second.particles(), whole.particles());
    for (int i = 0; i < 4; ++i) EXPECT_EQ(second.rng().state(i), whole.rng().state(i));
    EXPECT_EQ(second.kill_radius(), whole.kill_radius());
  }
}

using CubicSphereSystem =
    dla_system<RandomSource, P3, nd_lattice<3>, local_random_walker, sphere_release>;

TEST(DlaSystemStateTest, ARestoredSystemContinuesAsTheOriginal) {
  expect_restored_run_continues<SquareSystem, square_lattice>(7, 600, 0.5f, 1600);
  // A window the aggregate outgrows: restored particles land outside it too.
  expect_restored_run_continues<SquareSystem, square_lattice>(3, 400, 1.0f, 24);
  expect_restored_run_continues<CubicSystem, nd_lattice<3>>(2, 200, 1.0f, 64);
  expect_restored_run_continues<CubicSphereSystem, nd_lattice<3>>(5, 200, 0.7f, 64);
}

TEST(DlaSystemStateTest, StatesNoRunReachesAreRefused) {
  SquareSystem system = SquareSystem::start(RandomSource::seeded(7), square_lattice(64), 300, 1.0f);
  while (system.particles().size() < 50 || !system.walker()) system.update();
  const system_state<square_point> good = system.snapshot();
  ASSERT_TRUE(SquareSystem::restore(good, square_lattice(64)).has_value());

  struct Case {
    const char* name;
    void (*damage)(system_state<square_point>&);
  };
  const Case cases[] = {
      {"no particles", [](auto& s) { s.particles.clear(); }},
      {"the first particle is not the origin",
       [](auto& s) {
         s.particles[0] = {1, 0};
       }},
      {"a particle occupies a cell twice", [](auto& s) { s.particles[7] = s.particles[3]; }},
      {"more particles than the run grows", [](auto& s) { s.max_particles = 10; }},
      {"an all-zero random state", [](auto& s) { s.rng = {}; }},
      {"radii other than the particles give", [](auto& s) { s.radii.add_radius += 1.0f; }},
      {"radii other than the particles give", [](auto& s) { s.radii.kill_radius *= 2.0f; }},
      {"a walker on an occupied cell, after the end or with the aggregate complete",
       [](auto& s) { s.walker = s.particles[5]; }},
      {"a walker on an occupied cell, after the end or with the aggregate complete",
       [](auto& s) { s.running = false; }},
      {"a walker on an occupied cell, after the end or with the aggregate complete",
       [](auto& s) { s.max_particles = s.particles.size(); }},
      {"a run stopped short of its size",
       [](auto& s) {
         s.running = false;
         s.walker.reset();
       }},
      {"a walker beyond the kill radius",
       [](auto& s) {
         s.walker = {500, 0};
       }},
      {"a particle beyond the kill radius",
       [](auto& s) {
         s.particles.back() = {0, 40000};
       }},
      {"a particle that touches no particle before it",
       [](auto& s) { std::swap(s.particles[1], s.particles.back()); }},
  };
  for (const Case& c : cases) {
    system_state<square_point> state = good;
    c.damage(state);
    auto restored = SquareSystem::restore(std::move(state), square_lattice(64));
    ASSERT_FALSE(restored.has_value()) << c.name;
    EXPECT_EQ(restored.error().message, std::string("inconsistent engine state: ") + c.name);
  }
}

}  // namespace
}  // namespace dla::engine
