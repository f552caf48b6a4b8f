// Benchmarks of `dla grow`'s run loop: the same whole runs (seed 7, 2,000
// particles, stick 0.5 on the square lattice; 500 particles on the cubic one)
// made one `update` call at a time, and by grow in chunks of 2^20 updates
// through the engine's fast path with a call between chunks, as grow makes
// them to look for a signal and redraw its progress. Also the all-round
// release on the cubic lattice. One item is one update.
#include <benchmark/benchmark.h>

#include <cstdint>

#include "dla/engine/run.hpp"
#include "dla/grow/grow_run.hpp"

namespace {

void BM_ModelRunSquare(benchmark::State& state) {
  std::uint64_t updates = 0;
  for (auto _ : state) {
    auto system = dla::engine::square_system(7, 2000, 0.5f);
    while (system.running()) {
      system.update();
      ++updates;
    }
    benchmark::DoNotOptimize(system.particles().data());
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(updates));
}
BENCHMARK(BM_ModelRunSquare)->Unit(benchmark::kMillisecond);

void grow_in_chunks(benchmark::State& state, const dla::run::parameters& p) {
  std::uint64_t updates = 0;
  std::uint64_t calls = 0;
  for (auto _ : state) {
    dla::grow::grow_run run = dla::grow::grow_run::start(p);
    while (run.advance(std::uint64_t{1} << 20)) benchmark::DoNotOptimize(++calls);
    updates += run.updates();
    benchmark::DoNotOptimize(run.particle_count());
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(updates));
}

void BM_GrowChunksSquare(benchmark::State& state) {
  grow_in_chunks(state,
                 {.kind = dla::space::kind::square, .seed = 7, .particles = 2000, .stick = 0.5f});
}
BENCHMARK(BM_GrowChunksSquare)->Unit(benchmark::kMillisecond);

void BM_ModelRunCubic(benchmark::State& state) {
  std::uint64_t updates = 0;
  for (auto _ : state) {
    auto system = dla::engine::cubic_system(7, 500, 0.5f);
    while (system.running()) {
      system.update();
      ++updates;
    }
    benchmark::DoNotOptimize(system.particles().data());
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(updates));
}
BENCHMARK(BM_ModelRunCubic)->Unit(benchmark::kMillisecond);

void BM_GrowChunksCubicOctant(benchmark::State& state) {
  grow_in_chunks(state, {.kind = dla::space::kind::cubic,
                         .seed = 7,
                         .particles = 500,
                         .stick = 0.5f,
                         .release = dla::run::release_rule::octant});
}
BENCHMARK(BM_GrowChunksCubicOctant)->Unit(benchmark::kMillisecond);

void BM_GrowChunksCubicSphere(benchmark::State& state) {
  grow_in_chunks(state,
                 {.kind = dla::space::kind::cubic, .seed = 7, .particles = 500, .stick = 0.5f});
}
BENCHMARK(BM_GrowChunksCubicSphere)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
