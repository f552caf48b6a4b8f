// Figures as `dla plot` draws them: a two-panel dimension fit (a 499-row box
// count and a mass-radius table) and an ensemble summary, each written to a
// PNG and an SVG file in a temporary folder.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "dla/plot/plot.hpp"

namespace {

namespace fs = std::filesystem;

// Builds exact power laws, so the fitted lines given here pass through the points without any
// fitting being run.
std::vector<dla::plot::fit_panel> panels() {
  dla::plot::fit_panel box;
  box.title = "box counting";
  box.x_label = "box size ε (lattice units)";
  box.y_label = "occupied boxes N";
  for (int n = 1; n <= 499; ++n) {
    // With x = 3000/n and y = n^1.71, log y = 1.71 · (log 3000 - log x), hence the slope and
    // intercept below. At n = 10, x is 300 and log10 y is 1.71. The sizes run downwards, from 3000
    // to about 6.
    box.x.push_back(3000.0 / n);
    box.y.push_back(std::pow(n, 1.71));
    box.local_slope.push_back(-1.71 + 0.05 * std::sin(n * 0.05));
  }
  box.fit_low = 10;
  box.fit_high = 300;
  box.slope = -1.71;
  box.intercept = std::log10(3000.0) * 1.71;
  box.legend = "D = 1.71 ± 0.02";
  dla::plot::fit_panel mass = box;
  mass.title = "mass-radius";
  mass.x_label = "radius r (lattice units)";
  mass.y_label = "particles within r";
  // The reciprocal turns the law into (x/3000)^1.71, which flips the sign of both slope and
  // intercept. The copy must follow the filling of box, whose x values and fit range it keeps.
  for (double& y : mass.y) y = 1.0 / y;
  mass.slope = 1.71;
  mass.intercept = -mass.intercept;
  return {box, mass};
}

dla::plot::summary_figure summary() {
  dla::plot::summary_figure f;
  for (int k = 0; k < 6; ++k) {
    dla::plot::summary_series s;
    s.label = "series " + std::to_string(k);
    for (int i = 1; i <= 10; ++i) {
      s.x.push_back(0.1 * i);
      // Each curve falls by 0.09 from its first point to its last, for series 0 from 1.80 to 1.71.
      // Series lie 0.02 apart, the same as the interval's half-width, so neighbouring bands
      // overlap.
      s.mean.push_back(1.7 + 0.02 * k + 0.1 / i);
      s.ci_low.push_back(s.mean.back() - 0.02);
      s.ci_high.push_back(s.mean.back() + 0.02);
    }
    f.series.push_back(s);
  }
  return f;
}

// Creates the folder on the first call and returns the same one afterwards. mkdtemp replaces the
// X's in place, so it needs a writable string.
fs::path scratch() {
  static const fs::path dir = [] {
    std::string tmpl = (fs::temp_directory_path() / "dla-plot-bench-XXXXXX").string();
    return fs::path(::mkdtemp(tmpl.data()));
  }();
  return dir;
}

// The PNG and SVG cases differ only in the file name passed. Each iteration writes to the same
// path, so the time includes file output and the size is read once at the end.
void BM_FitFigure(benchmark::State& state, const char* name) {
  const auto ps = panels();
  const fs::path out = scratch() / name;
  for (auto _ : state) {
    if (!dla::plot::write_fit_figure(out, ps)) state.SkipWithError("write failed");
  }
  state.counters["bytes"] = static_cast<double>(fs::file_size(out));
}

void BM_SummaryFigure(benchmark::State& state, const char* name) {
  const auto f = summary();
  const fs::path out = scratch() / name;
  for (auto _ : state) {
    if (!dla::plot::write_summary_figure(out, f)) state.SkipWithError("write failed");
  }
  state.counters["bytes"] = static_cast<double>(fs::file_size(out));
}

BENCHMARK_CAPTURE(BM_FitFigure, png, "fit.png")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_FitFigure, svg, "fit.svg")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_SummaryFigure, png, "summary.png")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_SummaryFigure, svg, "summary.svg")->Unit(benchmark::kMillisecond);

}  // namespace

// Written out instead of BENCHMARK_MAIN so that the folder can be removed after the last
// benchmark. If none ran, scratch() creates it here just before it is deleted.
int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  fs::remove_all(scratch());
}
