// `dla dimension` on a 1,000,000-point positions file without the process
// around it: the file read and recognised, the particles checked, all three
// estimators run and the JSON rendered. The goal is under 1 s. Items are
// particles.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <span>
#include <string>

#include "aggregate_like.hpp"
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
    if (!dla::analysis::check_measurable(read.value().particles)) state.SkipWithError("not measurable");
    const auto report =
        dla::report::measure(path.string(), read.value().particles, dla::report::all_methods());
    benchmark::DoNotOptimize(dla::report::render_json(report));
    particles = read.value().particles.points.size();
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(particles));
}

BENCHMARK(BM_DimensionCommand)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
