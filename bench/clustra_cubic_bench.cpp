// Benchmark of clustra's cubic engines (built once per cubic configuration):
// whole update() calls of a growing aggregate on the paged 1600^3 grid. One
// item is one update call.
#include <benchmark/benchmark.h>

#include <iostream>
#include <memory>
#include <sstream>

#include "clustra/config.hpp"
#include "clustra/dla_system.hpp"

namespace {

// Seed 3, stickProbability 1, growing to 3000 particles; a new engine is
// built (outside the timing) whenever a run ends.
std::unique_ptr<clustra::DLASystem> freshEngine() {
  auto sys = std::make_unique<clustra::DLASystem>(3000, "/dev/null", 1.0);
  sys->setSeed(3);
  sys->running = true;
  return sys;
}

// Engines announce their creation and deletion on the error stream; that is
// kept out of the report while the benchmark runs.
struct QuietErrors {
  std::ostringstream discard;
  std::streambuf* saved = std::cerr.rdbuf(discard.rdbuf());
  ~QuietErrors() { std::cerr.rdbuf(saved); }
};

void BM_ClustraUpdate3D(benchmark::State& state) {
  QuietErrors quiet;
  auto sys = freshEngine();
  long runs = 1;
  for (auto _ : state) {
    sys->update();
    if (!sys->running) {
      state.PauseTiming();
      sys = freshEngine();
      ++runs;
      state.ResumeTiming();
    }
  }
  state.SetItemsProcessed(state.iterations());
  state.counters["runs"] = static_cast<double>(runs);
  state.SetLabel(clustra::config::name);
}
BENCHMARK(BM_ClustraUpdate3D);

}  // namespace

BENCHMARK_MAIN();
