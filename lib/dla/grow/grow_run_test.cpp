// grow_run: the engine system of `model` for each parameter set, the check of
// the parameters, and the run through its checkpoint: encoded, decoded and
// resumed at several points, it ends as the run that never stopped.
#include "dla/grow/grow_run.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <utility>
#include <vector>

namespace dla::grow {
namespace {

// Compares grow_run with engine systems run directly, and with itself after a trip through a
// checkpoint. The helper below builds its reference without grow_run, so an error in choosing or
// advancing the system shows up as a difference in the points. The resume tests pass checkpoints
// through encode_checkpoint and decode_checkpoint, then grow_run::resume, and expect either the
// uninterrupted run's end or, for altered checkpoints, a refusal. Seeds are fixed, so points and
// update counts are compared exactly.
std::vector<analysis::point> model_points(const dla::run::parameters& p) {
  std::vector<analysis::point> out;
  const auto collect = [&](auto system) {
    engine::run(system);
    for (const auto& q : system.particles()) {
      // Tells the two point types apart by their members: one has x and y, the other an array r.
      // The lambda is generic, so the branch that does not fit the type is never compiled.
      if constexpr (requires { q.x; }) {
        out.push_back({q.x, q.y, 0});
      } else {
        out.push_back({q.r[0], q.r[1], q.r[2]});
      }
    }
  };
  if (p.kind == space::kind::square) {
    collect(engine::square_system(p.seed, p.particles, p.stick));
  } else {
    // Stands for the octant release only, so a caller must not pass cubic parameters with the
    // all-round rule.
    collect(engine::cubic_system(p.seed, p.particles, p.stick));
  }
  return out;
}

TEST(GrowRunTest, GrowsTheAggregateOfModel) {
  for (const dla::run::parameters& p :
       {dla::run::parameters{
            .kind = space::kind::square, .seed = 7, .particles = 300, .stick = 0.5f},
        dla::run::parameters{.kind = space::kind::cubic,
        .seed = 4,
        .particles = 150,
        .stick = 1.0f,
        .release = dla::run::release_rule::octant}}) {
    SCOPED_TRACE(space::row(p.kind).name);
    grow_run run = grow_run::start(p);
    // advance returns false once the run is over, so the empty loop runs to the end; the last
    // chunk may be cut short.
    while (run.advance(1000)) {
    }
    EXPECT_FALSE(run.running());
    // The vectors are compared element by element, so the joining order must agree as well as the
    // set of cells.
    EXPECT_EQ(run.points(), model_points(p));
    EXPECT_EQ(run.particle_count(), p.particles);
  }
}

TEST(GrowRunTest, TheSphereReleaseGrowsAllRound) {
  grow_run run = grow_run::start({.kind = space::kind::cubic, .seed = 2, .particles = 400});
  while (run.advance(1 << 16)) {
  }
  // The octant rule leaves over 90 % of the particles with every coordinate
  // positive; the all-round rule about an eighth.
  int positive = 0;
  // Each comparison adds 0 or 1. Of 400 particles about 50 are expected with the all-round rule
  // and over 360 with the octant, so the limit of 100 separates them widely.
  for (const analysis::point& q : run.points()) positive += q.x > 0 && q.y > 0 && q.z > 0;
  EXPECT_LT(positive, 400 / 4);
}

TEST(GrowRunTest, AdvanceCountsEveryUpdateAndStopsAtTheEnd) {
  grow_run run = grow_run::start({.kind = space::kind::square, .seed = 3, .particles = 20});
  EXPECT_TRUE(run.advance(5));
  EXPECT_EQ(run.updates(), 5u);
  // Chunks of 7 will usually not divide the total, so the last one tends to end partway; only the
  // updates really made may be counted.
  while (run.advance(7)) {
  }
  const std::uint64_t total = run.updates();
  // Advancing a finished run must be harmless: it returns false and leaves the count alone.
  EXPECT_FALSE(run.advance(100));
  EXPECT_EQ(run.updates(), total);
}

// Resumed from an encoded and decoded checkpoint taken after k updates, the
// run ends with the uninterrupted run's particles and update count.
TEST(GrowRunTest, AResumedRunEndsAsTheUninterruptedOne) {
  for (const dla::run::parameters& p :
       {dla::run::parameters{
            .kind = space::kind::square, .seed = 5, .particles = 400, .stick = 0.4f},
        dla::run::parameters{.kind = space::kind::cubic,
        .seed = 5,
        .particles = 150,
        .release = dla::run::release_rule::octant},
        dla::run::parameters{
            .kind = space::kind::cubic, .seed = 5, .particles = 150, .stick = 0.8f}}) {
    SCOPED_TRACE(testing::Message()
                 << space::row(p.kind).name << " " << dla::run::release_name(p.release));
    grow_run whole = grow_run::start(p);
    while (whole.advance(1 << 20)) {
    }
    // The ends and a point between: just after the start, a fifth of the way, and one update
    // before the end, where the resumed run has a single update left to make.
    for (std::uint64_t k : {std::uint64_t{1}, whole.updates() / 5, whole.updates() - 1}) {
      grow_run first = grow_run::start(p);
      first.advance(k);
      // Going through the encoded bytes, not just the struct, also catches a field that the
      // encoding drops or changes.
      auto decoded = decode_checkpoint(encode_checkpoint(first.to_checkpoint("v", 1.5)));
      ASSERT_TRUE(decoded.has_value()) << decoded.error().message;
      EXPECT_EQ(decoded->elapsed_seconds, 1.5);
      auto second = grow_run::resume(*decoded);
      ASSERT_TRUE(second.has_value()) << second.error().message;
      EXPECT_EQ(second->updates(), k);
      while (second->advance(1 << 20)) {
      }
      EXPECT_EQ(second->points(), whole.points()) << k;
      EXPECT_EQ(second->updates(), whole.updates());
    }
  }
}

TEST(GrowRunTest, ACheckpointOfAnImpossibleStateIsRefused) {
  grow_run run = grow_run::start({.kind = space::kind::square, .seed = 1, .particles = 50});
  run.advance(5000);
  checkpoint c = run.to_checkpoint("v", 0);
  // Two particles on one cell, which no growth can produce.
  c.particles[3] = c.particles[2];
  EXPECT_FALSE(grow_run::resume(c).has_value());
  // Taken afresh so that the duplicate is gone and the release rule is the only thing wrong.
  c = run.to_checkpoint("v", 0);
  c.params.release = dla::run::release_rule::octant;  // not a square-lattice rule
  EXPECT_FALSE(grow_run::resume(c).has_value());
}

// Checkpoints altered and given a correct checksum again, as a tamperer or a
// faulty writer would: every field is held to what a run can reach.
TEST(GrowRunTest, AlteredCheckpointsWithAValidChecksumAreRefused) {
  grow_run run = grow_run::start({.kind = space::kind::square, .seed = 1, .particles = 50});
  // The loop that follows steps on until a walker is in flight. The case that lowers the particle
  // target leaves the walker as saved and expects to be refused because of it.
  run.advance(5000);
  while (!run.to_checkpoint("v", 0).walker) run.advance(1);
  const checkpoint saved = run.to_checkpoint("v", 2.5);
  ASSERT_GT(saved.particles.size(), 3u);
  // alter is a plain function pointer, so the lambdas below can capture nothing and work only on
  // the checkpoint they are given.
  struct Case {
    const char* name;
    void (*alter)(checkpoint&);
    const char* message;
  };
  const Case cases[] = {
      {"walker at the edge of the 32-bit lattice",
       [](checkpoint& c) {
         c.walker = cell{2147483647, 0, 0};
       },
       "inconsistent engine state: a walker beyond any run's reach"},
      {"walker at the most negative coordinate",
       [](checkpoint& c) {
         // Written as a subtraction because 2147483648 does not fit in an int, so negating that
         // literal would not give an int.
         c.walker = cell{-2147483647 - 1, 0, 0};
       },
       "inconsistent engine state: a walker beyond any run's reach"},
      {"walker beyond the kill radius",
       [](checkpoint& c) {
         // 1000 squared is 1,000,000, well below 2^31, so this walker passes the reach test in
         // restored and must be caught by the engine's own check against the kill radius.
         c.walker = cell{1000, 0, 0};
       },
       "inconsistent engine state: a walker beyond the kill radius"},
      {"walker in flight with the aggregate complete",
       [](checkpoint& c) { c.params.particles = c.particles.size(); },
       "inconsistent engine state: a walker on an occupied cell, after the end or with the "
       "aggregate complete"},
      {"elapsed time not a number",
       [](checkpoint& c) { c.elapsed_seconds = std::numeric_limits<double>::quiet_NaN(); },
       "the elapsed time is not a number of seconds of at least 0"},
      {"elapsed time infinite",
       [](checkpoint& c) { c.elapsed_seconds = std::numeric_limits<double>::infinity(); },
       "the elapsed time is not a number of seconds of at least 0"},
      {"elapsed time negative", [](checkpoint& c) { c.elapsed_seconds = -1; },
       "the elapsed time is not a number of seconds of at least 0"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    checkpoint c = saved;
    k.alter(c);
    // Encoding after the change gives the bytes a matching checksum, so the refusal has to come
    // from the field itself.
    auto decoded = decode_checkpoint(encode_checkpoint(c));
    // Stays empty when neither step refuses, which then fails the comparison with the expected
    // message.
    std::string message;
    if (!decoded) {
      // Either decoding or resuming may refuse; resume is tried only on a checkpoint that decoded.
      message = decoded.error().message;
    } else if (auto resumed = grow_run::resume(*decoded); !resumed) {
      message = resumed.error().message;
    }
    EXPECT_EQ(message, k.message);
  }
  // The unaltered checkpoint, and one of a stopped run at its full size, go on.
  EXPECT_TRUE(grow_run::resume(saved).has_value());
  // A finished run must also be accepted, although it has no updates left to make.
  grow_run whole = grow_run::start({.kind = space::kind::square, .seed = 1, .particles = 20});
  while (whole.advance(1 << 20)) {
  }
  EXPECT_TRUE(grow_run::resume(*decode_checkpoint(encode_checkpoint(whole.to_checkpoint("v", 1))))
                  .has_value());
}

}  // namespace
}  // namespace dla::grow
