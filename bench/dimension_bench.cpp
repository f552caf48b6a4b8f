// `dla dimension` on a 1,000,000-point positions file without the process
// around it: the file read and recognised, the particles checked, the three
// default estimators run and the JSON rendered (goal: under 1 s); and the
// correlation dimension of the same points, from random centres (goal: under
// 5 s); the generalised dimensions D_0..D_3 and the gliding box's lacunarity
// of the same points (no goal; their figures are in
// docs/dimension-methods.md). Items are particles.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <span>
#include <string>

#include "aggregate_like.hpp"
#include "dla/analysis/dimension.hpp"
#include "dla/analysis/geometry.hpp"
#include "dla/io/read_aggregate.hpp"
#include "dla/io/write_positions.hpp"
#include "dla/report/dimension_report.hpp"

namespace {

// The input file, written once per process into the temporary folder and
// removed at exit.
struct input_file {
  std::filesystem::path path = std::filesystem::temp_directory_path() /
                               ("bench-dimension-" + std::to_string(::getpid()) + ".csv");
  input_file() {
    const auto points = bench::aggregate_like(1'000'000, 1);
    if (!dla::io::write_positions(path, std::span(points))) std::abort();
  }
  ~input_file() { std::filesystem::remove(path); }
};

const std::filesystem::path& million_file() {
  static const input_file file;
  return file.path;
}

void BM_DimensionCommand(benchmark::State& state) {
  const std::filesystem::path& path = million_file();
  std::size_t particles = 0;
  for (auto _ : state) {
    auto read = dla::io::read_aggregate(path);
    if (!read) {
      state.SkipWithError(read.error().message.c_str());
      break;
    }
    if (!dla::analysis::check_measurable(read.value().particles))
      state.SkipWithError("not measurable");
    const auto report =
        dla::report::measure(path.string(), read.value().particles, dla::report::all_methods());
    benchmark::DoNotOptimize(dla::report::render_json(report));
    particles = read.value().particles.points.size();
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(particles));
}

BENCHMARK(BM_DimensionCommand)->Unit(benchmark::kMillisecond);

void BM_CorrelationMillion(benchmark::State& state) {
  auto read = dla::io::read_aggregate(million_file());
  if (!read) {
    state.SkipWithError(read.error().message.c_str());
    return;
  }
  const dla::analysis::aggregate& a = read.value().particles;
  for (auto _ : state) {
    auto e = dla::analysis::estimate_correlation(a);
    if (!e) state.SkipWithError(e.error().message.c_str());
    benchmark::DoNotOptimize(e);
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(a.points.size()));
}

BENCHMARK(BM_CorrelationMillion)->Unit(benchmark::kMillisecond);

// The methods on request that are neither the defaults nor correlation.
void BM_RequestedMethodMillion(benchmark::State& state, dla::analysis::method which) {
  auto read = dla::io::read_aggregate(million_file());
  if (!read) {
    state.SkipWithError(read.error().message.c_str());
    return;
  }
  const dla::analysis::aggregate& a = read.value().particles;
  const dla::analysis::method asked[] = {which};
  for (auto _ : state) {
    const auto report = dla::report::measure("million", a, asked);
    if (!report.skipped.empty()) state.SkipWithError(report.skipped.front().reason.c_str());
    benchmark::DoNotOptimize(report);
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(a.points.size()));
}

BENCHMARK_CAPTURE(BM_RequestedMethodMillion, dq, dla::analysis::method::generalised)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_RequestedMethodMillion, lacunarity, dla::analysis::method::lacunarity)
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
