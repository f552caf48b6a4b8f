// Unit tests of the engine in the configuration this binary is built for. The
// whole-run table holds the runs of all four configurations; each test binary
// plays the rows of its own.
#include "dla_system.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace clustra {
namespace {

using Position = std::vector<double>;

// Engine is a template parameter so that the constructor calls depend on it: the branch not taken
// is then never instantiated. In a plain function both calls would have to compile, though the
// configurations' constructors take different arguments. With stickAlways, stickProbability is
// ignored.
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
[[maybe_unused]] Position at(double x, double y, double z = 0.0) {
  // Cutting to the configured dimension drops z in two dimensions, so at(1, 2) becomes {1, 2}
  // there.
  Position p = {x, y, z};
  p.resize(config::dim);
  return p;
}

Position positionOf(const Particle& p) {
  return Position(p.pos, p.pos + config::dim);
}

[[maybe_unused]] std::string slurp(const std::filesystem::path& path) {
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
  // Left empty where a run does not check them.
  std::optional<double> clusterRadius, addCircle, killCircle;
};

// The short runs list every particle; the runs of 30 and 40 list the first few and check the radii
// instead. In those rows addCircle is clusterRadius + 5 and killCircle is 1.7 times addCircle: 7
// gives 12, then 20.4. Positions have as many coordinates as the row's configuration has
// dimensions.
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

// Converting to std::string makes the comparison go by text and not by pointer.
std::vector<WholeRun> runsOfThisConfiguration() {
  std::vector<WholeRun> runs;
  for (const auto& r : wholeRuns)
    if (std::string(r.configuration) == config::name) runs.push_back(r);
  return runs;
}

class WholeRunTest : public testing::TestWithParam<WholeRun> {};

// Replays one row from its seed and compares the outcome exactly. The call count depends on every
// step of the walk, so a change in how random numbers are drawn is likely to show there even if
// the cluster looks plausible.
TEST_P(WholeRunTest, ParticlesUpdateCallsAndRadii) {
  const WholeRun& run = GetParam();
  auto sys = makeEngine(run.maxParticles, "/dev/null", run.stickProbability);
  sys->setSeed(run.seed);
  // The loop below runs while this flag is set, and it ends when update() clears it.
  sys->running = true;
  long calls = 0;
  while (sys->running) {
    sys->update();
    ++calls;
  }
  EXPECT_EQ(calls, run.updateCalls);
  // These two are assertions because the loop below indexes particleList, and a short list would
  // be read past its end.
  ASSERT_EQ(sys->numParticles, run.maxParticles);
  ASSERT_EQ(static_cast<int>(sys->particleList.size()), run.maxParticles);
  EXPECT_EQ(sys->particleActive, 0);
  for (std::size_t i = 0; i < run.leadingParticles.size(); ++i)
    EXPECT_EQ(positionOf(sys->particleList[i]), run.leadingParticles[i]) << "particle " << i;
  if (run.clusterRadius) {
    // Exact equality on doubles, so even reordered arithmetic that changes the last bit fails.
    EXPECT_EQ(sys->clusterRadius, *run.clusterRadius);
  }
  if (run.addCircle) {
    EXPECT_EQ(sys->addCircle, *run.addCircle);
  }
  if (run.killCircle) {
    EXPECT_EQ(sys->killCircle, *run.killCircle);
  }
}

// Each selected row becomes a test of its own, so one failing run does not hide the others.
INSTANTIATE_TEST_SUITE_P(Table, WholeRunTest, testing::ValuesIn(runsOfThisConfiguration()));

}  // namespace
}  // namespace clustra
