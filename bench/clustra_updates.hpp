// Whole update() calls of a growing clustra aggregate, timed one call per
// item: the engine of whichever configuration the benchmark links, seeded and
// grown to `particles`; a new engine is built (outside the timing) whenever a
// run ends.
#pragma once

#include <benchmark/benchmark.h>

#include <iostream>
#include <memory>
#include <sstream>

#include "clustra/dla_system.hpp"

namespace bench {

inline std::unique_ptr<clustra::DLASystem> fresh_clustra_engine(int particles, int seed) {
  auto sys = std::make_unique<clustra::DLASystem>(particles, "/dev/null", 1.0);
  sys->setSeed(seed);
  sys->running = true;
  return sys;
}

// Engines announce their creation and deletion on the error stream; that is
// kept out of the report while the benchmark runs.
struct QuietErrors {
  std::ostringstream discard;
  std::streambuf* saved = std::cerr.rdbuf(discard.rdbuf());
  ~QuietErrors() { std::cerr.rdbuf(saved); }
};

// Stick probability 1; `runs` counts the engines the benchmark went through.
inline void time_clustra_updates(benchmark::State& state, int particles, int seed) {
  QuietErrors quiet;
  auto sys = fresh_clustra_engine(particles, seed);
  long runs = 1;
  for (auto _ : state) {
    sys->update();
    if (!sys->running) {
      state.PauseTiming();
      sys = fresh_clustra_engine(particles, seed);
      ++runs;
      state.ResumeTiming();
    }
  }
  state.SetItemsProcessed(state.iterations());
  state.counters["runs"] = static_cast<double>(runs);
}

}  // namespace bench
