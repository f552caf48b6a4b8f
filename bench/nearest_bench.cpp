// The continuum walk's nearest-particle query against a k-d tree (Debian's
// nanoflann) on the same aggregates: off-lattice DLA clusters of 10^5
// particles (seed 1, stick 1) in 2D and 3D, queried at 2^16 fixed points
// along paths of unit steps that start 1 to 9 diameters from a random
// particle, where the walkers spend most of their moves. nearest_index answers with the exact
// distance near the particles and a lower bound farther out, which is all a jump needs; the tree
// answers the exact nearest centre. The walk also inserts every joined particle: the index takes
// them one at a time, the tree in its dynamic form (a logarithmic set of static trees).
#include <benchmark/benchmark.h>

#include <cstdint>
#include <nanoflann.hpp>
#include <vector>

#include "dla/continuum/continuum_system.hpp"
#include "dla/random/directions.hpp"

namespace {

using dla::continuum::real_point;
using dla::continuum::operator+;
using dla::continuum::operator*;

template <int D>
struct scene {
  std::vector<real_point<D>> particles;
  std::vector<real_point<D>> queries;
};

template <int D>
const scene<D>& aggregate() {
  static const scene<D> s = [] {
    dla::continuum::continuum_system<D> system({real_point<D>{}}, 1.0,
                                               dla::random::RandomSource::seeded(1));
    system.reserve(100000);
    while (system.particles().size() < 100000) system.add_particle();
    scene<D> out{system.particles(), {}};
    // Paths of 64 points, each a unit step in a random direction from the
    // last (outside every particle), starting 1 to 9 diameters from a
    // random particle: consecutive queries are near each other, as a
    // walker's are.
    auto rng = dla::random::RandomSource::seeded(2);
    while (out.queries.size() < (std::size_t{1} << 16) - 64) {
      const auto& c = out.particles[rng.next64() % out.particles.size()];
      real_point<D> p =
          c + (1.0 + 8.0 * dla::random::unit_double(rng)) * dla::random::direction<D>(rng);
      if (system.index().query(p).distance < 1.0) continue;
      for (int k = 0, tries = 0; k < 64 && tries < 1000;) {
        const real_point<D> next = p + dla::random::direction<D>(rng);
        ++tries;
        if (system.index().query(next).distance < 1.0) continue;
        out.queries.push_back(p = next);
        ++k;
      }
    }
    out.queries.resize(std::size_t{1} << 16, out.queries.back());
    return out;
  }();
  return s;
}

// nanoflann's view of a particle list.
template <int D>
struct cloud {
  const std::vector<real_point<D>>* points;
  std::size_t kdtree_get_point_count() const { return points->size(); }
  double kdtree_get_pt(std::size_t i, std::size_t k) const { return (*points)[i][k]; }
  template <class Box>
  bool kdtree_get_bbox(Box&) const {
    return false;
  }
};

template <int D>
using static_tree =
    nanoflann::KDTreeSingleIndexAdaptor<nanoflann::L2_Simple_Adaptor<double, cloud<D>>, cloud<D>, D,
                                        std::uint32_t>;
template <int D>
using dynamic_tree =
    nanoflann::KDTreeSingleIndexDynamicAdaptor<nanoflann::L2_Simple_Adaptor<double, cloud<D>>,
                                               cloud<D>, D, std::uint32_t>;

template <int D>
void BM_IndexQuery(benchmark::State& state) {
  const scene<D>& s = aggregate<D>();
  dla::continuum::nearest_index<D> index;
  index.build(s.particles);
  std::size_t i = 0;
  double sum = 0;
  for (auto _ : state) {
    sum += index.query(s.queries[i]).distance;
    i = (i + 1) & (s.queries.size() - 1);
  }
  benchmark::DoNotOptimize(sum);
  state.SetItemsProcessed(state.iterations());
}

template <int D>
void BM_KdTreeQuery(benchmark::State& state) {
  const scene<D>& s = aggregate<D>();
  const cloud<D> points{&s.particles};
  static_tree<D> tree(D, points, nanoflann::KDTreeSingleIndexAdaptorParams(10));
  std::size_t i = 0;
  double sum = 0;
  for (auto _ : state) {
    std::uint32_t id = 0;
    double d2 = 0;
    tree.knnSearch(s.queries[i].data(), 1, &id, &d2);
    sum += d2;
    i = (i + 1) & (s.queries.size() - 1);
  }
  benchmark::DoNotOptimize(sum);
  state.SetItemsProcessed(state.iterations());
}

// The tree as growth would hold it: built by inserts, a forest of static
// trees of sizes 2^k, every one searched.
template <int D>
void BM_KdTreeDynamicQuery(benchmark::State& state) {
  const scene<D>& s = aggregate<D>();
  const cloud<D> points{&s.particles};
  dynamic_tree<D> tree(D, points, nanoflann::KDTreeSingleIndexAdaptorParams(10),
                       s.particles.size());
  std::size_t i = 0;
  double sum = 0;
  for (auto _ : state) {
    std::uint32_t id = 0;
    double d2 = 0;
    nanoflann::KNNResultSet<double, std::uint32_t> result(1);
    result.init(&id, &d2);
    tree.findNeighbors(result, s.queries[i].data(), nanoflann::SearchParams());
    sum += d2;
    i = (i + 1) & (s.queries.size() - 1);
  }
  benchmark::DoNotOptimize(sum);
  state.SetItemsProcessed(state.iterations());
}

template <int D>
void BM_IndexInserts(benchmark::State& state) {
  const scene<D>& s = aggregate<D>();
  for (auto _ : state) {
    dla::continuum::nearest_index<D> index;
    index.reserve(s.particles.size());
    index.build(std::span(s.particles).first(1));
    for (std::uint32_t id = 1; id < s.particles.size(); ++id) index.insert(s.particles, id);
    benchmark::DoNotOptimize(index.bytes());
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(s.particles.size()));
}

template <int D>
void BM_KdTreeInserts(benchmark::State& state) {
  const scene<D>& s = aggregate<D>();
  for (auto _ : state) {
    std::vector<real_point<D>> grown;
    grown.reserve(s.particles.size());
    const cloud<D> points{&grown};
    dynamic_tree<D> tree(D, points, nanoflann::KDTreeSingleIndexAdaptorParams(10),
                         s.particles.size());
    for (std::uint32_t id = 0; id < s.particles.size(); ++id) {
      grown.push_back(s.particles[id]);
      tree.addPoints(id, id);
    }
    benchmark::DoNotOptimize(grown.data());
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(s.particles.size()));
}

BENCHMARK(BM_IndexQuery<2>)->Name("BM_IndexQuery2D");
BENCHMARK(BM_KdTreeQuery<2>)->Name("BM_KdTreeQuery2D");
BENCHMARK(BM_KdTreeDynamicQuery<2>)->Name("BM_KdTreeDynamicQuery2D");
BENCHMARK(BM_IndexQuery<3>)->Name("BM_IndexQuery3D");
BENCHMARK(BM_KdTreeQuery<3>)->Name("BM_KdTreeQuery3D");
BENCHMARK(BM_KdTreeDynamicQuery<3>)->Name("BM_KdTreeDynamicQuery3D");
BENCHMARK(BM_IndexInserts<2>)->Name("BM_IndexInserts2D")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_KdTreeInserts<2>)->Name("BM_KdTreeInserts2D")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_IndexInserts<3>)->Name("BM_IndexInserts3D")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_KdTreeInserts<3>)->Name("BM_KdTreeInserts3D")->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
