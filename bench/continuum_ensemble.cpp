// continuum-ensemble DIM SEEDS PARTICLES [STEP]: grows aggregates of seeds 1
// to SEEDS off the lattice (stick 1, the given short-step length, default
// 1/8) and prints, per seed and over the ensemble, the gyration dimension
// (the toolkit's estimator) and the radius of gyration of all particles,
// with the ensemble's standard deviation and the standard error of its mean.
// bench/continuum-physics runs it for the README's figures.
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <span>
#include <vector>

#include "dla/analysis/dimension.hpp"
#include "dla/continuum/continuum_system.hpp"

namespace {

template <int D>
void run(int seeds, std::size_t particles, double step) {
  std::vector<double> dims, radii;
  for (int seed = 1; seed <= seeds; ++seed) {
    dla::continuum::continuum_system<D> system({dla::continuum::real_point<D>{}}, 1.0,
                                               dla::random::RandomSource::seeded(seed), step);
    system.reserve(particles);
    while (system.particles().size() < particles) system.add_particle();
    dla::analysis::real_points real{*dla::space::kind_of("continuum", D), {}};
    auto& points = real.p;
    double sx = 0, sy = 0, sz = 0;
    for (const auto& p : system.particles()) {
      points.push_back({p[0], p[1], D == 3 ? p[D - 1] : 0.0});
      sx += points.back()[0];
      sy += points.back()[1];
      sz += points.back()[2];
    }
    const double n = static_cast<double>(points.size());
    double rg2 = 0;
    for (const auto& p : points) {
      rg2 += (p[0] - sx / n) * (p[0] - sx / n) + (p[1] - sy / n) * (p[1] - sy / n) +
             (p[2] - sz / n) * (p[2] - sz / n);
    }
    const auto e = dla::analysis::estimate_gyration(real);
    if (!e) {
      std::fprintf(stderr, "seed %d: %s\n", seed, e.error().message.c_str());
      std::exit(1);
    }
    dims.push_back(e->dimension);
    radii.push_back(std::sqrt(rg2 / n));
    std::printf("seed %2d  D %.4f  R_g %.2f\n", seed, dims.back(), radii.back());
    std::fflush(stdout);
  }
  const auto summary = [](const std::vector<double>& v) {
    double mean = 0, var = 0;
    for (double x : v) mean += x / static_cast<double>(v.size());
    for (double x : v) var += (x - mean) * (x - mean) / static_cast<double>(v.size() - 1);
    return std::array<double, 3>{mean, std::sqrt(var),
                                 std::sqrt(var / static_cast<double>(v.size()))};
  };
  const auto d = summary(dims), r = summary(radii);
  std::printf("%dD, %d seeds x %zu particles, step %g:\n", D, seeds, particles, step);
  std::printf("  D    mean %.4f  sd %.4f  se %.4f\n", d[0], d[1], d[2]);
  std::printf("  R_g  mean %.2f  sd %.2f  se %.2f\n", r[0], r[1], r[2]);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4) {
    std::fprintf(stderr, "usage: continuum-ensemble DIM SEEDS PARTICLES [STEP]\n");
    return 2;
  }
  const int dim = std::atoi(argv[1]), seeds = std::atoi(argv[2]);
  const auto particles = static_cast<std::size_t>(std::atoll(argv[3]));
  const double step = argc > 4 ? std::atof(argv[4]) : dla::continuum::default_step;
  if ((dim != 2 && dim != 3) || seeds < 2 || particles < 100 || !(step > 0 && step <= 0.5)) {
    std::fprintf(stderr,
                 "continuum-ensemble: DIM 2 or 3, SEEDS >= 2, PARTICLES >= 100, 0 < STEP <= 0.5\n");
    return 2;
  }
  if (dim == 2) {
    run<2>(seeds, particles, step);
  } else {
    run<3>(seeds, particles, step);
  }
  return 0;
}
