// Benchmarks of clustra's d2-prob engine: the random draw one walker step
// makes, against whole update() calls of a growing aggregate. One item is one
// step (one draw, or one update call).
#include <benchmark/benchmark.h>

#include "clustra/rnd.hpp"
#include "clustra_updates.hpp"

namespace {

// The draws of one d2-prob step: one randomInt(4).
void BM_ClustraDraws2D(benchmark::State& state) {
  clustra::rnd r;
  r.setSeed(1);
  for (auto _ : state) benchmark::DoNotOptimize(r.randomInt(4));
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ClustraDraws2D);

// A d2-prob engine, seed 1, growing to 2000 particles.
void BM_ClustraUpdate2D(benchmark::State& state) {
  bench::time_clustra_updates(state, 2000, 1);
}
BENCHMARK(BM_ClustraUpdate2D);

}  // namespace

BENCHMARK_MAIN();
