// Unit tests of the engine in the configuration this binary is built for. The
// whole-run table holds the runs of all four configurations; each test binary
// plays the rows of its own.
#include "clustra/dla_system.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>
#include <cerrno>

namespace clustra {
namespace {

using Position = std::vector<double>;

template <class Engine = DLASystem>
std::unique_ptr<Engine> makeEngine(int maxParticles, const std::string& path = "/dev/null",
                                   double stickProbability = 1.0) {
  if constexpr (config::stickAlways) {
    return std::make_unique<Engine>(maxParticles, path);
  } else {
    return std::make_unique<Engine>(maxParticles, path, stickProbability);
  }
}

// A position of this configuration's dimension from up to three values.
Position at(double x, double y, double z = 0.0) {
  Position p = {x, y, z};
  p.resize(config::dim);
  return p;
}

Position positionOf(const Particle& p) {
  return Position(p.pos, p.pos + config::dim);
}

std::string slurp(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// --- Whole runs ------------------------------------------------------------

struct WholeRun {
  const char* configuration;
  int seed;
  int maxParticles;
  double stickProbability;                 // unused by d2-always
  std::vector<Position> leadingParticles;  // the first particles in file order
  long updateCalls;                        // the last call being the one that ends the run
  std::optional<double> clusterRadius, addCircle, killCircle;
};

// Test listings and failures name the run, not the record's bytes.
void PrintTo(const WholeRun& run, std::ostream* os) {
  *os << run.configuration << " seed " << run.seed << ", " << run.maxParticles << " particles";
}

const std::vector<WholeRun> wholeRuns = {
    {"d3-face", 1, 4, 0.5, {{0, 0, 0}, {0, 0, 1}, {0, 1, 0}, {-1, 0, 0}}, 5805, {}, {}, {}},
    {"d3-moore", 2, 4, 1, {{0, 0, 0}, {1, 0, 0}, {1, 0, -1}, {2, 0, 0}}, 6576, {}, {}, {}},
    {"d2-always", 3, 6, 0, {{0, 0}, {0, 1}, {0, -1}, {-1, -1}, {0, -2}, {0, -3}}, 4791, {}, {}, {}},
    {"d2-prob", 1, 5, 1, {{0, 0}, {-1, 0}, {-2, 0}, {1, 0}, {-1, 1}}, 4909, {}, {}, {}},
    {"d2-prob",
     7,
     8,
     0.3,
     {{0, 0}, {0, -1}, {0, -2}, {-1, -1}, {-1, -2}, {0, 1}, {1, -2}, {0, 2}},
     8144,
     {},
     {},
     {}},
    {"d2-prob",
     1,
     30,
     1,
     {{0, 0}, {-1, 0}, {-2, 0}, {1, 0}, {-1, 1}},
     14276,
     6.708203932499369,
     11.70820393249937,
     19.90394668524893},
    {"d2-always", 5, 30, 0, {{0, 0}}, 17655, 7.0, 12.0, 20.4},
    {"d3-face",
     3,
     40,
     1,
     {{0, 0, 0}},
     73459,
     5.385164807134504,
     10.385164807134505,
     17.654780172128657},
};

std::vector<WholeRun> runsOfThisConfiguration() {
  std::vector<WholeRun> runs;
  for (const auto& r : wholeRuns)
    if (std::string(r.configuration) == config::name) runs.push_back(r);
  return runs;
}

class WholeRunTest : public testing::TestWithParam<WholeRun> {};

TEST_P(WholeRunTest, ParticlesUpdateCallsAndRadii) {
  const WholeRun& run = GetParam();
  auto sys = makeEngine(run.maxParticles, "/dev/null", run.stickProbability);
  sys->setSeed(run.seed);
  sys->running = true;
  long calls = 0;
  while (sys->running) {
    sys->update();
    ++calls;
  }
  EXPECT_EQ(calls, run.updateCalls);
  ASSERT_EQ(sys->numParticles, run.maxParticles);
  ASSERT_EQ(static_cast<int>(sys->particleList.size()), run.maxParticles);
  EXPECT_EQ(sys->particleActive, 0);
  for (std::size_t i = 0; i < run.leadingParticles.size(); ++i)
    EXPECT_EQ(positionOf(sys->particleList[i]), run.leadingParticles[i]) << "particle " << i;
  if (run.clusterRadius) {
    EXPECT_EQ(sys->clusterRadius, *run.clusterRadius);
  }
  if (run.addCircle) {
    EXPECT_EQ(sys->addCircle, *run.addCircle);
  }
  if (run.killCircle) {
    EXPECT_EQ(sys->killCircle, *run.killCircle);
  }
}

INSTANTIATE_TEST_SUITE_P(Table, WholeRunTest, testing::ValuesIn(runsOfThisConfiguration()));

// --- Single steps ----------------------------------------------------------

// The generator state after the given draws from `r`, for checking how many
// draws an operation made.
MinimalStandardGenerator after(rnd r, int integerDraws, int unitDraws) {
  for (int i = 0; i < integerDraws; ++i) r.randomInt(config::stepDirections);
  for (int i = 0; i < unitDraws; ++i) r.random01();
  return r.generator;
}

Position scaled(const Position& p, double factor) {
  Position out = p;
  for (double& v : out) v *= factor;
  return out;
}

// The offset of a step direction, taken from the engine's own neighbour rule.
Position offsetOf(const DLASystem& sys, int dir) {
  const Position origin = at(0, 0, 0);
  Position out = origin;
  sys.setPosNeighbour(out.data(), origin.data(), dir);
  return out;
}

class EngineTest : public testing::Test {
 protected:
  void SetUp() override {
    testing::internal::CaptureStderr();
    sys = makeEngine(100);
    testing::internal::GetCapturedStderr();
  }
  // Places a walker at `w` and returns the direction its next step will take.
  int walkerAt(const Position& w) {
    sys->addParticle(w.data());
    sys->setParticleActive();
    rnd probe = sys->rgen;
    return probe.randomInt(config::stepDirections);
  }
  std::unique_ptr<DLASystem> sys;
};

TEST_F(EngineTest, StateAfterConstruction) {
  EXPECT_EQ(sys->numParticles, 1);
  ASSERT_EQ(sys->particleList.size(), 1u);
  EXPECT_EQ(positionOf(sys->particleList[0]), at(0, 0, 0));
  EXPECT_EQ(sys->readGrid(at(0, 0, 0).data()), 1);
  for (int d = 0; d < config::stepDirections; ++d) {
    EXPECT_EQ(sys->readGrid(offsetOf(*sys, d).data()), 0) << d;
  }
  EXPECT_EQ(sys->clusterRadius, 0.0);
  EXPECT_EQ(sys->addCircle, 10.0);
  EXPECT_EQ(sys->killCircle, 20.0);
  EXPECT_EQ(sys->particleActive, 0);
  EXPECT_FALSE(sys->running);
  EXPECT_EQ(sys->maxParticles, 100);
  EXPECT_EQ(sys->addRatio, 1.2);
  EXPECT_EQ(sys->killRatio, 1.7);
  EXPECT_TRUE(sys->csvStatus().ok());
}

// The update that launches a walker does nothing else: the walker is neither
// moved nor tested for contact until the next call.
TEST_F(EngineTest, NewWalkerIsNeitherMovedNorTestedInTheLaunchingCall) {
  for (int seed : {1, 2, 3, 42, -7}) {
    sys->Reset();
    sys->setSeed(seed);
    const rnd before = sys->rgen;
    sys->running = true;
    sys->update();
    EXPECT_EQ(sys->numParticles, 2);
    EXPECT_EQ(sys->particleActive, 1);
    const int launchDraws = config::dim == 3 ? 2 : 1;
    EXPECT_EQ(sys->rgen.generator.state, after(before, 0, launchDraws).state) << seed;
    const Particle& walker = sys->particleList.back();
    EXPECT_EQ(sys->readGrid(walker.pos), 1);
    EXPECT_GT(sys->distanceFromOrigin(walker.pos), sys->clusterRadius + 3.0);
  }
}

// How a step ends, for every direction the walker can take: k0 is the walker's
// distance in steps from the origin, k1 where the kill circle lies, and
// whether the candidate cell is occupied beforehand.
struct StepCase {
  const char* what;
  double walkerSteps, killSteps;
  bool candidateOccupied;
  enum { Discarded, Moved, Stayed } outcome;
};

TEST_F(EngineTest, KillTestComesBeforeOccupancyTest) {
  const std::vector<StepCase> cases = {
      {"occupied candidate beyond the kill circle", 8, 8, true, StepCase::Discarded},
      {"free candidate beyond the kill circle", 8, 8, false, StepCase::Discarded},
      {"candidate exactly on the kill circle", 7, 8, false, StepCase::Moved},
      {"occupied candidate inside", 7, 12, true, StepCase::Stayed},
  };
  std::vector<bool> seen(config::stepDirections, false);
  for (int seed = 1; seed < 400; ++seed) {
    for (const auto& c : cases) {
      sys->Reset();
      sys->setSeed(seed);
      const rnd probe = sys->rgen;
      const int dir = rnd(probe).randomInt(config::stepDirections);
      seen[dir] = true;
      const Position o = offsetOf(*sys, dir);
      const Position w = scaled(o, c.walkerSteps), cand = scaled(o, c.walkerSteps + 1);
      sys->killCircle = sys->distanceFromOrigin(scaled(o, c.killSteps).data());
      if (c.candidateOccupied) sys->setGrid(cand.data(), 1);
      ASSERT_EQ(walkerAt(w), dir);

      testing::internal::CaptureStderr();
      sys->moveLastParticle();
      const std::string err = testing::internal::GetCapturedStderr();
      const std::string where = std::string(c.what) + ", direction " + std::to_string(dir);
      switch (c.outcome) {
        case StepCase::Discarded:
          EXPECT_EQ(sys->numParticles, 1) << where;
          EXPECT_EQ(sys->particleList.size(), 1u) << where;
          EXPECT_EQ(sys->particleActive, 0) << where;
          EXPECT_EQ(sys->readGrid(w.data()), 0) << where;
          EXPECT_EQ(sys->readGrid(cand.data()), c.candidateOccupied ? 1 : 0) << where;
          EXPECT_EQ(err, "") << where;
          break;
        case StepCase::Moved:
          EXPECT_EQ(positionOf(sys->particleList.back()), cand) << where;
          EXPECT_EQ(sys->readGrid(w.data()), 0) << where;
          EXPECT_EQ(sys->readGrid(cand.data()), 1) << where;
          EXPECT_EQ(sys->particleActive, 1) << where;
          break;
        case StepCase::Stayed: {
          // One direction draw, no contact test.
          EXPECT_EQ(positionOf(sys->particleList.back()), w) << where;
          EXPECT_EQ(sys->readGrid(w.data()), 1) << where;
          EXPECT_EQ(sys->particleActive, 1) << where;
          EXPECT_EQ(sys->rgen.generator.state, after(probe, 1, 0).state) << where;
          std::ostringstream reject;
          if (config::stickAlways)
            reject << "reject " << dir << "\n" << w[0] << " " << w[1] << "\n";
          EXPECT_EQ(err, reject.str()) << where;
          break;
        }
      }
    }
  }
  for (int d = 0; d < config::stepDirections; ++d) EXPECT_TRUE(seen[d]) << "direction " << d;
}

// A walker that steps next to the aggregate: one unit draw per occupied face
// neighbour until one succeeds (none in d2-always, which always sticks).
TEST_F(EngineTest, ContactDrawsPerOccupiedNeighbour) {
  struct Case {
    double stickProbability;
    int occupiedNeighbours;
    int expectedUnitDraws;
    bool sticks;
  };
  std::vector<Case> cases;
  if (config::stickAlways) {
    cases = {{0, 1, 0, true}, {0, 2, 0, true}, {0, 0, 0, false}};
  } else {
    cases = {{1.0, 1, 1, true},
             {1.0, 2, 1, true},
             {0.0, 2, 2, false},
             {0.0, 1, 1, false},
             {0.5, 0, 0, false}};
  }
  for (int seed = 1; seed < 40; ++seed) {
    for (const auto& c : cases) {
      sys->Reset();
      sys->setSeed(seed);
#if !defined(CLUSTRA_D2_ALWAYS)
      sys->stickProbability = c.stickProbability;
#endif
      const rnd probe = sys->rgen;
      const int dir = rnd(probe).randomInt(config::stepDirections);
      const Position o = offsetOf(*sys, dir);
      const Position w = scaled(o, 6), cand = scaled(o, 7);
      // Occupy face neighbours of the candidate other than the walker's cell.
      int placed = 0;
      std::vector<Position> occupied;
      for (int f = 0; f < config::contactDirections && placed < c.occupiedNeighbours; ++f) {
        Position n = cand;
        n[f / 2] += f % 2 == 0 ? 1.0 : -1.0;
        if (n == w) continue;
        sys->setGrid(n.data(), 1);
        ++placed;
      }
      ASSERT_EQ(walkerAt(w), dir);
      sys->moveLastParticle();
      EXPECT_EQ(positionOf(sys->particleList.back()), cand);
      EXPECT_EQ(sys->rgen.generator.state, after(probe, 1, c.expectedUnitDraws).state)
          << "seed " << seed << ", p " << c.stickProbability << ", neighbours "
          << c.occupiedNeighbours;
      EXPECT_EQ(sys->particleActive, c.sticks ? 0 : 1);
      EXPECT_EQ(sys->clusterRadius, c.sticks ? sys->distanceFromOrigin(cand.data()) : 0.0);
    }
  }
}

// Only face neighbours are contacts, even where the walker steps over all 26
// neighbours: a walker whose every edge and corner neighbour is occupied, and
// no face neighbour, draws nothing and keeps walking.
TEST_F(EngineTest, EdgeAndCornerNeighboursAreNoContact) {
  for (int seed = 1; seed < 40; ++seed) {
    sys->Reset();
    sys->setSeed(seed);
    const rnd probe = sys->rgen;
    const int dir = rnd(probe).randomInt(config::stepDirections);
    const Position o = offsetOf(*sys, dir);
    const Position w = scaled(o, 6), cand = scaled(o, 7);
    int placed = 0;
    for (int dx = -1; dx <= 1; ++dx)
      for (int dy = -1; dy <= 1; ++dy)
        for (int dz = -1; dz <= 1; ++dz) {
          const Position d = at(dx, dy, dz);
          if (d.size() == 2 && dz != 0) continue;
          const int changed = (dx != 0) + (dy != 0) + (d.size() == 3 && dz != 0);
          Position n = cand;
          for (int k = 0; k < config::dim; ++k) n[k] += d[k];
          if (changed < 2 || n == w) continue;
          sys->setGrid(n.data(), 1);
          ++placed;
        }
    // The walker's own cell is one of them when it steps along an edge or a corner.
    const bool diagonalStep = std::count(o.begin(), o.end(), 0.0) < config::dim - 1;
    ASSERT_EQ(placed, (config::dim == 3 ? 20 : 4) - (diagonalStep ? 1 : 0)) << dir;
    ASSERT_EQ(walkerAt(w), dir);
    sys->moveLastParticle();
    EXPECT_EQ(positionOf(sys->particleList.back()), cand) << "seed " << seed;
    EXPECT_EQ(sys->rgen.generator.state, after(probe, 1, 0).state) << "seed " << seed;
    EXPECT_EQ(sys->particleActive, 1) << "seed " << seed;
    EXPECT_EQ(sys->clusterRadius, 0.0) << "seed " << seed;
  }
}

TEST_F(EngineTest, StepsCopyOrReplaceNegativeZero) {
  const Position negativeZeros = at(-0.0, -0.0, -0.0);
  for (int dir = 0; dir < config::stepDirections; ++dir) {
    Position out = at(5, 5, 5);
    sys->setPosNeighbour(out.data(), negativeZeros.data(), dir);
    for (int k = 0; k < config::dim; ++k) {
      // Face steps copy the coordinates they do not change; steps over all 26
      // neighbours add an offset to each, and -0 + 0 is +0.
      const bool changed = out[k] != 0.0;
      const bool negative = changed ? out[k] < 0.0 : !config::mooreSteps;
      EXPECT_EQ(std::signbit(out[k]), negative) << "direction " << dir << ", axis " << k;
    }
  }
  // A direction outside the table leaves the output as it was.
  Position out = at(5, 5, 5);
  sys->setPosNeighbour(out.data(), negativeZeros.data(), config::stepDirections);
  EXPECT_EQ(out, at(5, 5, 5));
}

// --- Radii -----------------------------------------------------------------

struct RadiusCase {
  const char* what;
  double clusterRadius, addCircle, killCircle;  // before
  double stuckAt;                               // distance of the stuck particle along x
  double expectCluster, expectAdd, expectKill;
  bool stops;
};

TEST_F(EngineTest, ClusterRadiusRule) {
  const std::vector<RadiusCase> cases = {
      {"within 5 leaves the circles", 0, 10, 20, 5, 5, 10, 20, false},
      {"first beyond 5 sets gap rule", 5, 10, 20, 6, 6, 11, 1.7 * 11.0, false},
      {"at 25 both rules give 30", 24, 29, 1.7 * 29, 25, 25, 30, 51, false},
      {"beyond 25 the ratio rules", 25, 30, 51, 40, 40, 48, 1.7 * 48.0, false},
      {"rule value below the add circle", 10, 40, 68, 12, 12, 40, 68, false},
      {"not farther out changes nothing", 10, 15, 25.5, 9, 10, 15, 25.5, false},
      {"equal distance changes nothing", 10, 15, 25.5, 10, 10, 15, 25.5, false},
      {"kill circle 797.64 runs on", 300, 361, 613.7, 391, 391, 391 * 1.2, 1.7 * (391 * 1.2),
       false},
      {"kill circle 799.68 stops", 300, 361, 613.7, 392, 392, 392 * 1.2, 1.7 * (392 * 1.2), true},
      {"stop test runs though the circles stay", 392, 799, 798.5, 393, 393, 799, 798.5, true},
  };
  for (const auto& c : cases) {
    sys->clusterRadius = c.clusterRadius;
    sys->addCircle = c.addCircle;
    sys->killCircle = c.killCircle;
    sys->running = true;
    const Position p = at(c.stuckAt, 0, 0);
    testing::internal::CaptureStderr();
    sys->updateClusterRadius(p.data());
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(sys->clusterRadius, c.expectCluster) << c.what;
    EXPECT_EQ(sys->addCircle, c.expectAdd) << c.what;
    EXPECT_EQ(sys->killCircle, c.expectKill) << c.what;
    EXPECT_EQ(sys->running, !c.stops) << c.what;
    EXPECT_EQ(err, c.stops ? "STOP\n" : "") << c.what;
  }
}

// --- Launch failure ----------------------------------------------------------

// A launch onto an occupied cell adds nothing and leaves no walker marked
// active, so the next update launches again instead of moving a stuck particle.
TEST(EngineLaunch, FailedLaunchLeavesNoActiveWalker) {
  testing::internal::CaptureStderr();
  auto probe = makeEngine(10);
  auto sys = makeEngine(10);
  testing::internal::GetCapturedStderr();
  for (auto* e : {probe.get(), sys.get()}) {
    e->setSeed(9);
    e->running = true;
  }
  probe->update();
  const Position launch = positionOf(probe->particleList.back());
  sys->setGrid(launch.data(), 1);

  testing::internal::CaptureStderr();
  sys->update();
  std::string err = testing::internal::GetCapturedStderr();
  std::ostringstream fail;
  fail << "FAIL " << launch[0] << " " << launch[1] << "\n";
  EXPECT_EQ(err, fail.str());
  EXPECT_EQ(sys->numParticles, 1);
  EXPECT_EQ(sys->particleActive, 0);

  sys->update();  // a fresh launch, not a step of the seed particle
  EXPECT_EQ(sys->numParticles, 2);
  EXPECT_EQ(sys->particleActive, 1);
  EXPECT_EQ(positionOf(sys->particleList[0]), at(0, 0, 0));
}

// --- Export ------------------------------------------------------------------

class ExportTest : public testing::Test {
 protected:
  std::filesystem::path dir =
      std::filesystem::temp_directory_path() / ("clustra-export-" + std::to_string(getpid()));
  void SetUp() override { std::filesystem::create_directories(dir); }
  void TearDown() override { std::filesystem::remove_all(dir); }
};

TEST_F(ExportTest, WritesHeaderAndOneLinePerParticle) {
  const auto path = dir / "out.csv";
  testing::internal::CaptureStderr();
  auto sys = makeEngine(5, path.string());
  testing::internal::GetCapturedStderr();
  EXPECT_TRUE(std::filesystem::exists(path)) << "created on construction";
  EXPECT_EQ(slurp(path), "");
  for (const Position& p : {at(-0.0, 3, -0.0), at(-17, 305, 799), at(-800, -1, 12)})
    sys->addParticle(p.data());
  ASSERT_TRUE(sys->exportData().ok());
  const std::string expected = config::dim == 3 ? "x,y,z\n0,0,0\n-0,3,-0\n-17,305,799\n-800,-1,12\n"
                                                : "x,y\n0,0\n-0,3\n-17,305\n-800,-1\n";
  EXPECT_EQ(slurp(path), expected);
}

TEST_F(ExportTest, OpenAndWriteFailuresAreReported) {
  testing::internal::CaptureStderr();
  auto missing = makeEngine(5, (dir / "no-such-dir" / "out.csv").string());
  auto full = makeEngine(5, "/dev/full");
  testing::internal::GetCapturedStderr();
  EXPECT_EQ(missing->csvStatus().error, ENOENT);
  EXPECT_EQ(missing->csvStatus().describe(), "No such file or directory");
  ASSERT_TRUE(full->csvStatus().ok());
  const IoStatus written = full->exportData();
  EXPECT_EQ(written.error, ENOSPC);
}

TEST_F(ExportTest, ExistingFileIsTruncated) {
  const auto path = dir / "old.csv";
  std::ofstream(path) << "old content that is longer than the new\n";
  testing::internal::CaptureStderr();
  auto sys = makeEngine(1, path.string());
  testing::internal::GetCapturedStderr();
  EXPECT_EQ(slurp(path), "");
  ASSERT_TRUE(sys->exportData().ok());
  EXPECT_EQ(slurp(path), config::dim == 3 ? "x,y,z\n0,0,0\n" : "x,y\n0,0\n");
}

}  // namespace
}  // namespace clustra
