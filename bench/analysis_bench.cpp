// The three dimension estimators on a million-point aggregate-like input, the
// size `dla dimension` must measure in under a second for all three. Items
// are particles.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "aggregate_like.hpp"
#include "dla/analysis/dimension.hpp"

namespace {

using dla::analysis::aggregate;

const aggregate& million() {
  static const aggregate a = [] {
    aggregate out{dla::space::kind::square, {}};
    for (const dla::lattice::square_point& g : bench::aggregate_like(1'000'000, 1)) {
      out.points.push_back({g.x, g.y, 0});
    }
    // In order of distance from the seed, as a cluster grows outwards: the
    // gyration estimate measures only files in a growth order.
    std::stable_sort(out.points.begin(), out.points.end(), [](const auto& a, const auto& b) {
      return std::int64_t{a.x} * a.x + std::int64_t{a.y} * a.y <
             std::int64_t{b.x} * b.x + std::int64_t{b.y} * b.y;
    });
    return out;
  }();
  return a;
}

// Takes the shared input before the loop starts, so building it on first use stays outside the
// measured time. Each iteration then makes one call of `estimate`, whose result must test false on
// failure and carry an error message.
template <typename Estimate>
void run(benchmark::State& state, Estimate estimate) {
  const aggregate& a = million();
  for (auto _ : state) {
    auto e = estimate(a);
    if (!e) state.SkipWithError(e.error().message.c_str());
    benchmark::DoNotOptimize(e);
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(a.points.size()));
}

void BM_Gyration(benchmark::State& state) {
  run(state, [](const aggregate& a) { return dla::analysis::estimate_gyration(a); });
}
void BM_MassRadius(benchmark::State& state) {
  run(state, [](const aggregate& a) { return dla::analysis::estimate_mass_radius(a); });
}
void BM_BoxCounting(benchmark::State& state) {
  run(state, [](const aggregate& a) { return dla::analysis::estimate_box_counting(a); });
}
// All three, as `dla dimension` runs them.
void BM_AllThree(benchmark::State& state) {
  // All three estimates are computed before the first check, so a failing one doesn't shorten the
  // measured work. The lambda has a single deduced return type, which requires the three
  // estimators to return the same type; the caller sees the first failure, or else the
  // box-counting result.
  run(state, [](const aggregate& a) {
    auto g = dla::analysis::estimate_gyration(a);
    auto m = dla::analysis::estimate_mass_radius(a);
    auto b = dla::analysis::estimate_box_counting(a);
    if (!g) return g;
    if (!m) return m;
    return b;
  });
}

BENCHMARK(BM_Gyration)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MassRadius)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BoxCounting)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AllThree)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
