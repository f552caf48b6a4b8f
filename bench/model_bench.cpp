// Benchmarks of the `model` step loop: the direction draw alone (the floor a
// walker step cannot go below) and whole engine updates on both lattices; the
// cubic lattice both with its paged storage and with the whole window in one
// flat mapping, the storage it replaced. One item is one draw or one call of
// `update`.
#include <benchmark/benchmark.h>

#include <cstdint>

#include "dla/engine/run.hpp"
#include "dla/random/random_source.hpp"

namespace {

void BM_DrawDirectionSquare(benchmark::State& state) {
  dla::random::RandomSource rng = dla::random::RandomSource::seeded(7);
  for (auto _ : state) benchmark::DoNotOptimize(rng.uniform_int(0, 4));
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_DrawDirectionSquare);

// Engine updates of seeded runs (seed 7, stick probability 0.5) grown to
// `particles`; a finished run is replaced by a fresh one outside the timing.
template <typename System, typename Make>
void run_updates(benchmark::State& state, Make make) {
  System system = make();
  std::int64_t runs = 1;
  for (auto _ : state) {
    system.update();
    if (!system.running()) {
      state.PauseTiming();
      system = make();
      ++runs;
      state.ResumeTiming();
    }
  }
  state.SetItemsProcessed(state.iterations());
  state.counters["runs"] = static_cast<double>(runs);
}

void BM_UpdateSquare(benchmark::State& state) {
  run_updates<dla::engine::SquareSystem>(state,
                                         [] { return dla::engine::square_system(7, 2000, 0.5f); });
}
BENCHMARK(BM_UpdateSquare);

void BM_UpdateCubic(benchmark::State& state) {
  run_updates<dla::engine::CubicSystem>(state,
                                        [] { return dla::engine::cubic_system(7, 500, 0.5f); });
}
BENCHMARK(BM_UpdateCubic);

// The same runs on the flat 4,096,000,000-byte window.
using FlatCubicSystem =
    dla::engine::dla_system<dla::random::RandomSource, dla::lattice::nd_point<3>,
                            dla::lattice::nd_lattice<3, dla::lattice::ZeroedCells>,
                            dla::engine::LocalRandomWalker>;

void BM_UpdateCubicFlat(benchmark::State& state) {
  run_updates<FlatCubicSystem>(state, [] {
    return FlatCubicSystem::new_g(dla::random::RandomSource::seeded(7),
                                  dla::lattice::nd_lattice<3, dla::lattice::ZeroedCells>(1600), 500,
                                  0.5f);
  });
}
BENCHMARK(BM_UpdateCubicFlat);

}  // namespace

BENCHMARK_MAIN();
