// Benchmark of clustra's cubic engines (built once per cubic configuration):
// whole update() calls of a growing aggregate on the paged 1600^3 grid. One
// item is one update call.
#include <benchmark/benchmark.h>

#include "clustra/config.hpp"
#include "clustra_updates.hpp"

namespace {

// Seed 3, growing to 3000 particles.
void BM_ClustraUpdate3D(benchmark::State& state) {
  bench::time_clustra_updates(state, 3000, 3);
  state.SetLabel(clustra::config::name);
}
BENCHMARK(BM_ClustraUpdate3D);

}  // namespace

BENCHMARK_MAIN();
