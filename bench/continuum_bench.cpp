// Benchmarks of off-lattice growth: whole runs of seed 1 and stick 1 in 2D
// (10^4, 10^6 particles) and 3D (10^6), one iteration each, with the moves
// per particle and the bytes per particle of the particles and their index.
// `BM_Continuum2D_10M` (10^7 particles, minutes) runs only when asked for:
//   bench-continuum --benchmark_filter=10M
// Peak memory of a whole run: /usr/bin/time -v over the same command.
#include <benchmark/benchmark.h>

#include <cstdint>

#include "dla/continuum/continuum_system.hpp"

namespace {

template <int D>
void grow(benchmark::State& state, std::size_t particles) {
  for (auto _ : state) {
    dla::continuum::continuum_system<D> system({dla::continuum::real_point<D>{}}, 1.0,
                                               dla::random::RandomSource::seeded(1));
    system.reserve(particles);
    while (system.particles().size() < particles) system.add_particle();
    benchmark::DoNotOptimize(system.particles().data());
    const auto& c = system.counts();
    const double n = static_cast<double>(particles);
    state.counters["jumps/particle"] = static_cast<double>(c.jumps) / n;
    state.counters["steps/particle"] = static_cast<double>(c.steps) / n;
    state.counters["returns/particle"] = static_cast<double>(c.returns) / n;
    state.counters["index_bytes/particle"] = static_cast<double>(system.index().bytes()) / n;
    state.counters["bytes/particle"] =
        static_cast<double>(system.index().bytes() + system.particles().capacity() * 8 * D) / n;
    state.counters["R_max"] = system.max_radius();
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * particles));
}

void BM_Continuum2D_10k(benchmark::State& state) {
  grow<2>(state, 10000);
}
BENCHMARK(BM_Continuum2D_10k)->Unit(benchmark::kMillisecond);

void BM_Continuum2D_200k(benchmark::State& state) {
  grow<2>(state, 200000);
}
BENCHMARK(BM_Continuum2D_200k)->Unit(benchmark::kSecond)->Iterations(1);

void BM_Continuum2D_1M(benchmark::State& state) {
  grow<2>(state, 1000000);
}
BENCHMARK(BM_Continuum2D_1M)->Unit(benchmark::kSecond)->Iterations(1);

void BM_Continuum3D_100k(benchmark::State& state) {
  grow<3>(state, 100000);
}
BENCHMARK(BM_Continuum3D_100k)->Unit(benchmark::kSecond)->Iterations(1);

void BM_Continuum3D_1M(benchmark::State& state) {
  grow<3>(state, 1000000);
}
BENCHMARK(BM_Continuum3D_1M)->Unit(benchmark::kSecond)->Iterations(1);

void BM_Continuum2D_10M(benchmark::State& state) {
  grow<2>(state, 10000000);
}
BENCHMARK(BM_Continuum2D_10M)->Unit(benchmark::kSecond)->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
