// Pictures of a million-particle aggregate: the raster alone, the raster and
// its PNG encoding together (what an image of a run costs), and the PLY cloud.
// The square-lattice input has DLA's mass-radius relation (aggregate_like.hpp);
// the cubic one is spread the same way with dimension 2.5.
#include <benchmark/benchmark.h>

#include <cmath>
#include <unordered_set>
#include <vector>

#include "aggregate_like.hpp"
#include "dla/image/ply.hpp"
#include "dla/image/png.hpp"
#include "dla/image/render.hpp"

namespace {

using dla::image::point;

// Converts the generated points to z = 0 on the first call; later calls return the same vector.
// The benchmarks fetch it before their timed loop, so building it does not count towards a
// measured time.
const std::vector<point>& square_million() {
  static const std::vector<point> points = [] {
    std::vector<point> out;
    for (const auto& g : bench::aggregate_like(1'000'000, 1)) out.push_back({g.x, g.y, 0});
    return out;
  }();
  return points;
}

const std::vector<point>& cubic_million() {
  static const std::vector<point> points = [] {
    constexpr double kDimension = 2.5;
    const std::size_t count = 1'000'000;
    // Solves count = 4π · 0.3 · R^D / D for R: the points in a ball whose density at radius r is
    // 0.3 · r^(D-3). A million points with D = 2.5 give R ≈ 213 cells.
    const double radius =
        std::pow(count * kDimension / (4.0 * 3.14159265358979 * 0.3), 1.0 / kDimension);
    bench::split_mix64 rng{3};
    std::unordered_set<std::uint64_t> seen;
    std::vector<point> out{{0, 0, 0}};
    seen.insert(0);
    // Counts distinct cells, not draws: a repeated cell is dropped and drawn again. It ends
    // because the ball holds about 40 million cells for one million points.
    while (out.size() < count) {
      // The power makes the share of draws within r equal (r/R)^2.5; a draw of 0.5, for example,
      // lands at about 0.76 R, or 162 cells.
      const double r = radius * std::pow(rng.unit(), 1.0 / kDimension);
      // A uniform cosine of the polar angle spreads directions evenly over the sphere; a uniform
      // angle would crowd them at the poles.
      const double cz = 2.0 * rng.unit() - 1.0, phi = 2.0 * 3.14159265358979 * rng.unit();
      const double s = std::sqrt(1.0 - cz * cz);
      point p{static_cast<std::int32_t>(std::lround(r * s * std::cos(phi))),
              static_cast<std::int32_t>(std::lround(r * s * std::sin(phi))),
              static_cast<std::int32_t>(std::lround(r * cz))};
      // Packs 21 low bits per coordinate into one key. Masking comes before widening, so a
      // negative coordinate cannot spill into its neighbours' bits: -1 becomes 0x1fffff. Keys stay
      // unique while coordinates lie in [-2^20, 2^20), far beyond the radius here. The origin's
      // key is 0, which is why 0 is inserted at the start.
      const std::uint64_t key = (std::uint64_t(p.x & 0x1fffff) << 42) |
                                (std::uint64_t(p.y & 0x1fffff) << 21) |
                                std::uint64_t(p.z & 0x1fffff);
      if (seen.insert(key).second) out.push_back(p);
    }
    return out;
  }();
  return points;
}

// Passes no options, so the raster has the library's default size; compare it with the image
// benchmarks only at equal sizes.
void BM_RenderSquare(benchmark::State& state) {
  const auto& ps = square_million();
  for (auto _ : state) benchmark::DoNotOptimize(dla::image::render(ps, dla::space::kind::square));
  state.SetItemsProcessed(state.iterations() * ps.size());
}

void image(benchmark::State& state, const std::vector<point>& ps, dla::space::kind kind,
           std::int32_t size = 1024) {
  dla::image::render_options options;
  options.size = size;
  std::size_t bytes = 0;
  for (auto _ : state) {
    auto r = dla::image::render(ps, kind, options);
    auto png = dla::image::encode_png(*r);
    // Every iteration encodes the same picture, so the last size stands for all of them.
    bytes = png->size();
    benchmark::DoNotOptimize(png);
  }
  state.SetItemsProcessed(state.iterations() * ps.size());
  state.counters["png_bytes"] = static_cast<double>(bytes);
}

void BM_ImageSquare(benchmark::State& state) {
  image(state, square_million(), dla::space::kind::square);
}
// A print-sized picture: still two thirds of a pixel a cell, 48 MB of raster
// for a file of a few megabytes.
void BM_ImageSquare4096(benchmark::State& state) {
  image(state, square_million(), dla::space::kind::square, 4096);
}
void BM_ImageCubic(benchmark::State& state) {
  image(state, cubic_million(), dla::space::kind::cubic);
}

void BM_PlyCubic(benchmark::State& state) {
  const auto& ps = cubic_million();
  for (auto _ : state)
    benchmark::DoNotOptimize(dla::image::encode_ply(ps, dla::space::kind::cubic));
  state.SetItemsProcessed(state.iterations() * ps.size());
}

// The point sets are built on demand, so a filter that selects only square benchmarks never pays
// for the cubic one.
BENCHMARK(BM_RenderSquare)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ImageSquare)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ImageSquare4096)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ImageCubic)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlyCubic)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
