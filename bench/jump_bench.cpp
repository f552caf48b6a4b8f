// Benchmarks of the jump walk (`dla grow --walk jumps`): whole runs of the
// engine, seed 7, stick 1, one iteration each (a run is its own average), on
// the square lattice at 10^5, 10^6 and 10^7 particles and on the cubic one at
// 10^5 and 10^6. Items are particles; the counters give the updates (jumps,
// unit steps, releases and far returns) per particle, the storage's bytes,
// and the process's peak resident memory after the run (Linux ru_maxrss), so
// run one benchmark per process (--benchmark_filter) to read a run's own
// peak. The engine alone: reading, measuring and writing the results are the
// other benchmarks' and the README's whole-run figures.
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <cstdint>

#include "dla/engine/run.hpp"
#include "dla/random/random_source.hpp"

namespace {

template <typename System>
void grow_whole(benchmark::State& state) {
  const auto particles = static_cast<std::uint64_t>(state.range(0));
  std::uint64_t updates = 0;
  std::size_t storage = 0;
  for (auto _ : state) {
    auto system = System::start(dla::random::RandomSource::seeded(7), particles, 1.0f);
    while (system.running()) updates += system.advance(std::uint64_t{1} << 20);
    storage = system.space().memory_bytes();
    benchmark::DoNotOptimize(system.particles().data());
  }
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  state.SetItemsProcessed(static_cast<std::int64_t>(particles * state.iterations()));
  state.counters["updates_per_particle"] =
      static_cast<double>(updates) / static_cast<double>(particles * state.iterations());
  state.counters["storage_MB"] = static_cast<double>(storage) / 1e6;
  state.counters["peak_rss_MB"] = static_cast<double>(usage.ru_maxrss) / 1e3;
}

void BM_JumpSquare(benchmark::State& state) {
  grow_whole<dla::engine::SquareJumpSystem>(state);
}
BENCHMARK(BM_JumpSquare)
    ->Arg(100000)
    ->Arg(1000000)
    ->Arg(10000000)
    ->Iterations(1)
    ->Unit(benchmark::kSecond);

void BM_JumpCubic(benchmark::State& state) {
  grow_whole<dla::engine::CubicJumpSystem>(state);
}
BENCHMARK(BM_JumpCubic)->Arg(100000)->Arg(1000000)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace

BENCHMARK_MAIN();
