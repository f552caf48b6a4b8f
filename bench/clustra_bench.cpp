// Benchmarks of clustra's d2-prob engine: the random draw one walker step
// makes, against whole update() calls of a growing aggregate. One item is one
// step (one draw, or one update call).
#include <benchmark/benchmark.h>

#include <iostream>
#include <memory>
#include <sstream>

#include "clustra/dla_system.hpp"
#include "clustra/rnd.hpp"

namespace {

// The draws of one d2-prob step: one randomInt(4).
void BM_ClustraDraws2D(benchmark::State& state) {
  clustra::rnd r;
  r.setSeed(1);
  for (auto _ : state) benchmark::DoNotOptimize(r.randomInt(4));
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ClustraDraws2D);

// A d2-prob engine, seed 1, stickProbability 1, growing to 2000 particles; a
// new engine is built (outside the timing) whenever a run ends.
std::unique_ptr<clustra::DLASystem> freshEngine() {
  auto sys = std::make_unique<clustra::DLASystem>(2000, "/dev/null", 1.0);
  sys->setSeed(1);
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

void BM_ClustraUpdate2D(benchmark::State& state) {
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
}
BENCHMARK(BM_ClustraUpdate2D);

}  // namespace

BENCHMARK_MAIN();
