// Benchmarks of the `model` step loop: the direction draw alone (the floor a
// walker step cannot go below) and whole engine updates on both lattices; the
// cubic lattice both with its paged storage and with the whole window in one
// flat mapping, the storage it replaced. One item is one draw or one call of
// `update`. Then whole runs of the program's engine beside their stream
// floors: generating the same count of raw outputs with a plain scalar loop
// that decodes each into a direction.
#include <benchmark/benchmark.h>

#include <bit>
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
                            dla::engine::local_random_walker>;

void BM_UpdateCubicFlat(benchmark::State& state) {
  run_updates<FlatCubicSystem>(state, [] {
    return FlatCubicSystem::start(dla::random::RandomSource::seeded(7),
                                  dla::lattice::nd_lattice<3, dla::lattice::ZeroedCells>(1600), 500,
                                  0.5f);
  });
}
BENCHMARK(BM_UpdateCubicFlat);

// The runs of `model 7 20000 1` and `model --dim 3 7 5000 1`: their updates
// and the raw outputs they consume (counted once from the runs' final states).
struct WholeRun {
  std::uint64_t particles;
  std::uint64_t updates;
  std::uint64_t outputs;
};
constexpr WholeRun kSquare20k{20000, 1'677'137'028, 3'354'222'961};
constexpr WholeRun kCubic5k{5000, 119'266'949, 159'065'287};

template <typename Make>
void whole_run(benchmark::State& state, const WholeRun& run, Make make) {
  for (auto _ : state) {
    auto system = make();
    dla::engine::run(system);
    if (system.particles().size() != run.particles) state.SkipWithError("wrong particle count");
    benchmark::DoNotOptimize(system.particles().back());
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(run.updates));
}

void BM_RunSquare20k(benchmark::State& state) {
  whole_run(state, kSquare20k, [] { return dla::engine::square_system(7, 20000, 1.0f); });
}
BENCHMARK(BM_RunSquare20k)->Unit(benchmark::kSecond)->Iterations(1);

void BM_RunCubic5k(benchmark::State& state) {
  whole_run(state, kCubic5k, [] { return dla::engine::cubic_system(7, 5000, 1.0f); });
}
BENCHMARK(BM_RunCubic5k)->Unit(benchmark::kSecond)->Iterations(1);

// `outputs` raw outputs, each decoded as one attempt of uniform_int(0, range),
// the accepted directions summed into a value the compiler must produce.
void stream_floor(benchmark::State& state, const WholeRun& run, std::uint32_t range) {
  const std::uint32_t zone = (range << std::countl_zero(range)) - 1;
  for (auto _ : state) {
    dla::random::RandomSource rng = dla::random::RandomSource::seeded(7);
    std::uint64_t sum = 0;
    for (std::uint64_t n = 0; n < run.outputs; ++n) {
      const std::uint64_t product = (rng.next64() >> 32) * range;
      if (static_cast<std::uint32_t>(product) <= zone) sum += product >> 32;
    }
    benchmark::DoNotOptimize(sum);
  }
  // Items are the run's updates, so that both rates compare directly.
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(run.updates));
}

void BM_StreamFloorSquare20k(benchmark::State& state) {
  stream_floor(state, kSquare20k, 4);
}
BENCHMARK(BM_StreamFloorSquare20k)->Unit(benchmark::kSecond)->Iterations(1);

void BM_StreamFloorCubic5k(benchmark::State& state) {
  stream_floor(state, kCubic5k, 6);
}
BENCHMARK(BM_StreamFloorCubic5k)->Unit(benchmark::kSecond)->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
