// Benchmarks of `dla harmonic`'s probes on a 10,000-particle square
// aggregate (`model 1 10000 1`, grown once): probes by the lattice jump walk
// and by unit steps, one item per probe; and the spectrum with its jackknife
// over the hits of 10^6 jump probes. The goal: 10^7 jump probes in at most
// 60 s, i.e. at most 6 µs a probe. And probes off the lattice on a
// 10,000-particle continuum aggregate (the continuum walk of seed 1, grown
// once), each counted per particle and per contact cell.
#include <benchmark/benchmark.h>

#include <array>
#include <cstdint>
#include <vector>

#include "dla/continuum/continuum_system.hpp"
#include "dla/engine/run.hpp"
#include "dla/harmonic/multifractal.hpp"
#include "dla/harmonic/probe_run.hpp"

namespace {

const dla::space::aggregate& aggregate_10k() {
  static const dla::space::aggregate a = [] {
    auto system = dla::engine::square_system(1, 10000, 1.0f);
    dla::engine::run(system);
    dla::space::aggregate out{dla::space::kind::square, {}};
    for (const auto& p : system.particles()) out.points.push_back({p.x, p.y, 0});
    return out;
  }();
  return a;
}

void probes(benchmark::State& state, dla::harmonic::probe_walk walk) {
  auto run = dla::harmonic::probe_run::start(aggregate_10k(), 1, walk);
  const auto n = static_cast<std::uint64_t>(state.range(0));
  for (auto _ : state) {
    run->advance(n);
    benchmark::DoNotOptimize(run->counts().batch_hits.data());
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(run->counts().probes));
}

void BM_ProbesJumps10k(benchmark::State& state) {
  probes(state, dla::harmonic::probe_walk::jumps);
}
BENCHMARK(BM_ProbesJumps10k)->Arg(100000)->Unit(benchmark::kMillisecond);

void BM_ProbesSteps10k(benchmark::State& state) {
  probes(state, dla::harmonic::probe_walk::steps);
}
BENCHMARK(BM_ProbesSteps10k)->Arg(5000)->Unit(benchmark::kMillisecond);

void BM_Spectrum10k(benchmark::State& state) {
  auto run = dla::harmonic::probe_run::start(aggregate_10k(), 1, dla::harmonic::probe_walk::jumps);
  run->advance(1000000);
  const auto grid = dla::harmonic::default_grid(run->counts().sites).value();
  const std::vector<double> orders = dla::harmonic::default_orders();
  for (auto _ : state) {
    auto e = dla::harmonic::estimate_spectrum(run->counts(), grid, orders);
    benchmark::DoNotOptimize(e.rows.data());
  }
}
BENCHMARK(BM_Spectrum10k)->Unit(benchmark::kMillisecond);

void BM_ProbesContinuum10k(benchmark::State& state) {
  static const std::vector<std::array<double, 3>> centres = [] {
    dla::continuum::continuum_system<2> system({{0.0, 0.0}}, 1.0,
                                               dla::random::RandomSource::seeded(1));
    while (system.particles().size() < 10000) system.add_particle();
    std::vector<std::array<double, 3>> out;
    for (const auto& p : system.particles()) out.push_back({p[0], p[1], 0.0});
    return out;
  }();
  auto run = dla::harmonic::probe_run::start_continuum(dla::space::kind::continuum_2d, centres, 1);
  const auto n = static_cast<std::uint64_t>(state.range(0));
  for (auto _ : state) {
    run->advance(n);
    benchmark::DoNotOptimize(run->counts().batch_hits.data());
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(run->counts().probes));
}
BENCHMARK(BM_ProbesContinuum10k)->Arg(100000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
