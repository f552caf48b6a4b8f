// The CSV record writer and the positions reader on aggregate-sized tables:
// items are rows, bytes are the file's bytes.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <array>
#include <cstdint>
#include <filesystem>
#include <string>

#include "dla/io/csv_record_writer.hpp"
#include "dla/io/positions_csv.hpp"
#include "dla/text/numbers.hpp"

namespace {

// The row handed to `write_record`. Both arrays list x before y, and reordering one means
// reordering the other; the order also matches the "x,y" header in `positions_text`.
struct Point {
  std::int32_t x = 0;
  std::int32_t y = 0;
  static constexpr std::array<std::string_view, 2> field_names() { return {"x", "y"}; }
  std::array<dla::io::FieldValue, 2> field_values() const { return {x, y}; }
};

// Coordinates spread like those of a grown aggregate, within ±800.
Point point(std::uint64_t& state) {
  // The caller owns the state, and unsigned arithmetic wraps modulo 2^64, so equal starting states
  // give equal rows on every run.
  state = state * 6364136223846793005ull + 1442695040888963407ull;
  // The remainder lies in 0 to 1600 and the shift by 800 centres it: 0 becomes -800, 1600 becomes
  // 800. Both coordinates come from one state, read at different bit offsets.
  return {static_cast<std::int32_t>((state >> 33) % 1601) - 800,
          static_cast<std::int32_t>((state >> 13) % 1601) - 800};
}

// Starts the generator at 1, as `BM_WritePositions` does, so reader and writer benchmarks handle
// the same coordinates for the same row count.
std::string positions_text(std::int64_t rows) {
  std::string text = "x,y\n";
  std::uint64_t state = 1;
  for (std::int64_t i = 0; i < rows; ++i) {
    const Point p = point(state);
    text += std::to_string(p.x);
    text += ',';
    text += std::to_string(p.y);
    text += '\n';
  }
  return text;
}

void BM_ParsePositionsCsv(benchmark::State& state) {
  const std::string text = positions_text(state.range(0));
  for (auto _ : state) {
    auto result = dla::io::parse_positions_csv(text);
    benchmark::DoNotOptimize(result);
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(text.size()));
}
BENCHMARK(BM_ParsePositionsCsv)->Arg(1'000'000)->Unit(benchmark::kMillisecond);

void BM_WritePositions(benchmark::State& state) {
  // The process id keeps two benchmark processes running at once from writing to the same file.
  const auto path =
      std::filesystem::temp_directory_path() / ("bench-csv-" + std::to_string(::getpid()) + ".csv");
  std::int64_t bytes = 0;
  for (auto _ : state) {
    auto created = dla::io::CsvRecordWriter::create(path);
    auto& writer = created.value();
    // Restarting at 1 in each iteration makes every pass write the same rows. That is why the size
    // of the last file, multiplied by the iterations, can stand for the total bytes.
    std::uint64_t seed = 1;
    for (std::int64_t i = 0; i < state.range(0); ++i) {
      if (!writer.write_record(point(seed))) state.SkipWithError("write failed");
    }
    // The flush has to come before the size is read, since rows still held by the writer would be
    // missing from it.
    if (!writer.flush()) state.SkipWithError("flush failed");
    bytes = static_cast<std::int64_t>(std::filesystem::file_size(path));
  }
  std::filesystem::remove(path);
  state.SetItemsProcessed(state.iterations() * state.range(0));
  state.SetBytesProcessed(state.iterations() * bytes);
}
BENCHMARK(BM_WritePositions)->Arg(1'000'000)->Unit(benchmark::kMillisecond);

void BM_RenderF64(benchmark::State& state) {
  double value = 0.123456789;
  for (auto _ : state) {
    auto rendered = dla::text::render_f64(value);
    benchmark::DoNotOptimize(rendered);
    // Moving the value on gives each conversion a different number, 0.123456789, then about
    // 1.823456789, then about 3.523456789, so the work can't be reduced to one constant. An item
    // here is one conversion, not a row.
    value += 1.7;
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_RenderF64);

}  // namespace

BENCHMARK_MAIN();
