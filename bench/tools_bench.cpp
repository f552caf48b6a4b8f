// Box counting of a million-point aggregate-like input over the 499 passes of a
// run: the straightforward method (two divisions and one hash-set insertion
// per point per pass) against the program's method. Items are points × passes.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <unordered_set>
#include <vector>

#include "aggregate_like.hpp"
#include "dla/analysis/box_count_table.hpp"
#include "dla/analysis/box_count_table_counter.hpp"

namespace {

using dla::analysis::box_count_row;
using dla::analysis::kPasses;
using dla::lattice::square_point;

// Times two ways of counting occupied boxes on a dense and on a sparse point set. Each benchmark
// passes one input and one method to run, which repeats the method in the timed loop and returns
// the rows of the last iteration. The baseline benchmarks then compare those rows with the
// program's after the loop, so the check costs no measured time. Each input is built once, on
// first use and before the timing starts, and the benchmarks that use it share it.
const std::vector<square_point>& million_points() {
  static const std::vector<square_point> points = bench::aggregate_like(1'000'000, 1);
  return points;
}

// Few points spread over a large, tall extent: the case the per-cell walk is for.
const std::vector<square_point>& sparse_points() {
  static const std::vector<square_point> points = [] {
    bench::split_mix64 rng{7};
    std::vector<square_point> p(100'000);
    for (square_point& g : p) {
      // Braces evaluate left to right, so x takes the first draw and y the second; with the fixed
      // seed the points are the same in every run.
      g = square_point{static_cast<std::int32_t>(rng.next() % 20'000),
                       static_cast<std::int32_t>(rng.next() % 2'000'000)};
    }
    return p;
  }();
  return points;
}

std::int32_t saturate(double q) {
  // Converting a NaN or an out-of-range double to an integer is undefined, so these cases are
  // settled first. When all x are equal, w is 0: a point at the minimum gives 0/0, which becomes
  // 0, and a higher one gives infinity, which becomes 2147483647.
  if (q != q) return 0;
  if (q >= 2147483648.0) return 2147483647;
  if (q < -2147483648.0) return -2147483647 - 1;
  return static_cast<std::int32_t>(q);
}

// Needs at least one point, since the extents start from points[0].
std::vector<box_count_row> baseline(const std::vector<square_point>& points) {
  std::int32_t min_x = points[0].x, max_x = points[0].x, min_y = points[0].y;
  for (const square_point& p : points) {
    min_x = std::min(min_x, p.x);
    max_x = std::max(max_x, p.x);
    min_y = std::min(min_y, p.y);
  }
  std::vector<box_count_row> rows;
  for (std::uint32_t n = 1; n <= kPasses; ++n) {
    // The x extent alone sets the box side. With an extent of 100 and n = 4, w is 25, and the
    // point at max_x falls in column 4, so columns run from 0 to n.
    const double w = static_cast<double>(max_x - min_x) / static_cast<double>(n);
    std::unordered_set<std::uint64_t> boxes;
    // A pass fills at most one box per point, so the set never rehashes while points go in.
    boxes.reserve(points.size());
    for (const square_point& p : points) {
      const std::int32_t column = saturate(static_cast<double>(p.x - min_x) / w);
      const std::int32_t row = saturate(static_cast<double>(p.y - min_y) / w);
      // Column in the high half, row in the low half: column 3, row 5 gives 3 * 2^32 + 5, so
      // different pairs never share a key.
      boxes.insert((std::uint64_t{static_cast<std::uint32_t>(column)} << 32) |
                   static_cast<std::uint32_t>(row));
    }
    rows.push_back(box_count_row{w, boxes.size()});
  }
  return rows;
}

std::vector<box_count_row> program_method(const std::vector<square_point>& points) {
  auto counter = dla::analysis::TableCounter::prepare(points);
  std::vector<box_count_row> rows;
  // Same ascending order of n as the baseline, so the two results can be compared row by row.
  for (std::uint32_t n = 1; n <= kPasses; ++n) rows.push_back(counter->count(n));
  return rows;
}

std::vector<box_count_row> run(
    benchmark::State& state, const std::vector<square_point>& points,
    std::vector<box_count_row> (*method)(const std::vector<square_point>&)) {
  std::vector<box_count_row> rows;
  for (auto _ : state) {
    rows = method(points);
    benchmark::DoNotOptimize(rows.data());
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(points.size()) * kPasses);
  return rows;
}

// The baseline's rows double as the check of the program's: a benchmark of a
// wrong result is void.
void run_baseline(benchmark::State& state, const std::vector<square_point>& points) {
  if (run(state, points, baseline) != program_method(points)) {
    state.SkipWithError("the program's box counts differ from the straightforward ones");
  }
}

void BM_BoxCountBaseline(benchmark::State& state) {
  run_baseline(state, million_points());
}
void BM_BoxCount(benchmark::State& state) {
  run(state, million_points(), program_method);
}
void BM_BoxCountSparseBaseline(benchmark::State& state) {
  run_baseline(state, sparse_points());
}
void BM_BoxCountSparse(benchmark::State& state) {
  run(state, sparse_points(), program_method);
}

// One iteration is enough to give the rows for the check, and it bounds the time of the slow
// method.
BENCHMARK(BM_BoxCountBaseline)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_BoxCount)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BoxCountSparseBaseline)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_BoxCountSparse)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
