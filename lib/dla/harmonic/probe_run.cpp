// The probe run on both lattices and off them: the aggregate's points, its
// perimeter (or particles) and the index of what a probe hits, behind one
// interface.
#include "dla/harmonic/probe_run.hpp"

#include <array>
#include <cmath>
#include <string>
#include <tuple>
#include <type_traits>
#include <unordered_map>
#include <utility>
#include <variant>

#include "dla/continuum/continuum_system.hpp"
#include "dla/continuum/overlap.hpp"
#include "dla/engine/jump_system.hpp"
#include "dla/harmonic/probe_space.hpp"
#include "dla/lattice/first_exit.hpp"
#include "dla/lattice/sparse_occupancy.hpp"
#include "dla/space/kind_types.hpp"
#include "dla/text/numbers.hpp"

namespace dla::harmonic {
namespace {

// A lattice point as a site (the coordinates past its own 0), and back.
template <typename P>
space::site site_of(const P& p) {
  space::site s{};
  std::int32_t* at[3] = {&s.x, &s.y, &s.z};
  const auto& c = p.coordinates();
  for (std::size_t k = 0; k < c.size(); ++k) *at[k] = c[k];
  return s;
}
template <typename P>
P point_at(const space::site& s) {
  const std::int32_t at[3] = {s.x, s.y, s.z};
  std::array<std::int64_t, std::tuple_size_v<std::decay_t<decltype(P{}.coordinates())>>> moves{};
  for (std::size_t k = 0; k < moves.size(); ++k) moves[k] = at[k];
  return P{}.translated(moves);
}

struct site_hash {
  std::size_t operator()(const space::site& s) const {
    std::uint64_t h = static_cast<std::uint32_t>(s.x);
    h = h * 0x9E3779B97F4A7C15ULL ^ static_cast<std::uint32_t>(s.y);
    h = h * 0x9E3779B97F4A7C15ULL ^ static_cast<std::uint32_t>(s.z);
    return static_cast<std::size_t>(h ^ (h >> 29));
  }
};

using site_index = std::unordered_map<space::site, std::uint32_t, site_hash>;

// The perimeter of `points` in join order, each site once, with its index.
template <typename P, typename Occupied>
std::vector<space::site> perimeter_of(const std::vector<P>& points, const Occupied& occupied,
                                      site_index& index) {
  std::vector<space::site> sites;
  for (const P& p : points) {
    for (std::uint32_t d = 0; d < P::direction_count; ++d) {
      const P n = p.neighbour(d);
      if (occupied(n)) continue;
      const space::site s = site_of(n);
      if (index.emplace(s, static_cast<std::uint32_t>(sites.size())).second) sites.push_back(s);
    }
  }
  return sites;
}

// Unit steps with the fast stretches, on the storage of the growth engine.
template <space::kind K>
struct lattice_walk {
  using P = space::point_of<K>;
  std::vector<P> points;
  probe_space<K> space;
  site_index index;

  explicit lattice_walk(std::vector<P> pts) : points(std::move(pts)), space(points) {}

  std::vector<space::site> perimeter() {
    return perimeter_of(
        points, [&](const P& n) { return space.is_occupied(n); }, index);
  }
  P probe(random::RandomSource& rng) const { return space.probe(rng); }
  std::uint32_t hit(random::RandomSource& rng) const {
    return index.find(site_of(probe(rng)))->second;
  }
  float release_radius() const { return space.radii().add_radius; }
};

// The jump walk on the sparse occupancy of the jump engine. A probe is
// released as the step walk releases it; a 3D probe that escapes is
// released again.
template <space::kind K>
struct jump_walk {
  static constexpr std::size_t D = static_cast<std::size_t>(space::row(K).dim);
  using P = engine::jump_point<D>;
  using release = typename engine::release_type<K, space::release_rule::sphere>::type;
  std::vector<P> points;
  lattice::sparse_occupancy<D> space;
  const lattice::first_exit_tables<D>* tables = &lattice::first_exit_tables<D>::shared();
  engine::Radii radii;
  site_index index;

  explicit jump_walk(std::vector<P> pts) : points(std::move(pts)) {
    for (const P& p : points) {
      const auto c = engine::coords_of(p);
      if (!space.is_occupied(c)) space.occupy(c);
      radii.grow(engine::distance_of<D>(c));
    }
  }

  std::vector<space::site> perimeter() {
    return perimeter_of(
        points, [&](const P& n) { return space.is_occupied(engine::coords_of(n)); }, index);
  }
  P probe(random::RandomSource& rng) const {
    for (;;) {
      const P from = release{}.template point<P>(radii.add_radius, rng);
      if (space.is_occupied(engine::coords_of(from))) continue;
      const auto hit = engine::first_contact<D>(space, *tables, engine::walk_mode::jumps,
                                                radii.add_radius, engine::coords_of(from), rng);
      if (hit) return engine::point_of<D>(*hit);
    }
  }
  std::uint32_t hit(random::RandomSource& rng) const {
    return index.find(site_of(probe(rng)))->second;
  }
  float release_radius() const { return radii.add_radius; }
};

// The continuum walk of `dla grow --space continuum`, on particles that never
// change: its first contact is the probe's, and the particle it touched is
// what is counted. The system draws from its own copy of the probes' stream
// (it owns its source), so the run's shared source is not used here.
template <int D>
struct continuum_walk {
  continuum::continuum_system<D> system;

  continuum_walk(std::vector<continuum::real_point<D>> centres, random::RandomSource rng)
      : system(std::move(centres), 1.0, std::move(rng)) {}

  // The particle touched; `at` gets the walker's centre there.
  std::uint32_t hit(random::RandomSource&, std::array<double, 3>& at) {
    const auto c = system.first_contact();
    for (std::size_t k = 0; k < D; ++k) at[k] = c.at[k];
    return c.particle;
  }
  float release_radius() const { return static_cast<float>(system.release_radius()); }
};

template <int D>
std::vector<continuum::real_point<D>> points_of(std::span<const std::array<double, 3>> centres) {
  std::vector<continuum::real_point<D>> points;
  points.reserve(centres.size());
  for (const auto& c : centres) {
    continuum::real_point<D> p;
    for (std::size_t k = 0; k < D; ++k) p[k] = c[k];
    points.push_back(p);
  }
  return points;
}

// The unit cell of a centre: the floor of each coordinate (those past the
// kind's are 0).
space::site cell_of(const std::array<double, 3>& c) {
  const auto f = [](double v) { return static_cast<std::int32_t>(std::floor(v)); };
  return {f(c[0]), f(c[1]), f(c[2])};
}

// The walks a probe run can make, for each kind of the table: unit steps and
// jumps on every lattice, the continuum walk off them.
template <space::kind K>
using step_walk_of = lattice_walk<K>;
template <space::kind K>
using jump_walk_of = jump_walk<K>;
template <space::kind K>
using continuum_walk_of = continuum_walk<space::row(K).dim>;

template <typename... V>
struct joined;
template <typename... A, typename... B, typename... C>
struct joined<std::variant<A...>, std::variant<B...>, std::variant<C...>> {
  using type = std::variant<A..., B..., C...>;
};

using any_walk = typename joined<
    typename space::variant_over_kinds<space::coordinate_type::integer, step_walk_of>::type,
    typename space::variant_over_kinds<space::coordinate_type::integer, jump_walk_of>::type,
    typename space::variant_over_kinds<space::coordinate_type::real,
                                       continuum_walk_of>::type>::type;

}  // namespace

struct probe_run::walk {
  any_walk lattice;
  random::RandomSource rng;
  // Off the lattice, the contact cells seen so far and their rows in the
  // contact counts.
  site_index contact_cells{};
};

random::RandomSource probe_stream(std::uint64_t seed) {
  // "harmonic" in ASCII, so the probes of seed S and the growth of seed S
  // start from unrelated states.
  std::uint64_t x = seed ^ 0x6861726D6F6E6963ULL;
  std::array<std::uint64_t, 4> s{};
  for (std::uint64_t& word : s) {
    x += 0x9E3779B97F4A7C15ULL;
    std::uint64_t z = x;
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
    word = z ^ (z >> 31);
  }
  return random::RandomSource::from_state(s[0], s[1], s[2], s[3]);
}

dla::expected<probe_run> probe_run::start(const space::aggregate& a, std::uint64_t seed,
                                          probe_walk how, std::size_t batches) {
  if (a.points.empty()) return dla::unexpected(dla::error("no particles"));
  if (batches == 0) return dla::unexpected(dla::error("no batches"));
  float farthest = 0;
  for (const space::site& s : a.points) {
    const double d = std::sqrt(double(s.x) * s.x + double(s.y) * s.y + double(s.z) * s.z);
    farthest = std::max(farthest, static_cast<float>(d));
  }
  // The walk on the kind's lattice.
  const auto walk_on = [&](auto each) -> dla::expected<std::unique_ptr<walk>> {
    constexpr space::kind K = decltype(each)::value;
    using P = space::point_of<K>;
    static_assert(std::is_same_v<P, typename jump_walk<K>::P>);
    if (!probe_space<K>::fits(farthest)) {
      return dla::unexpected(dla::error(
          "the aggregate reaches too far from the origin for the probe walk (a particle at "
          "distance " +
          std::to_string(static_cast<long long>(farthest)) + ")"));
    }
    std::vector<P> points;
    points.reserve(a.points.size());
    for (const space::site& s : a.points) points.push_back(point_at<P>(s));
    if (how == probe_walk::jumps) {
      return std::unique_ptr<walk>(new walk{jump_walk<K>(std::move(points)), probe_stream(seed)});
    }
    return std::unique_ptr<walk>(new walk{lattice_walk<K>(std::move(points)), probe_stream(seed)});
  };
  auto w = space::visit_kind_of<space::coordinate_type::integer>(a.kind, walk_on);
  if (!w) return dla::unexpected(std::move(w).error());
  probe_counts counts;
  counts.kind = a.kind;
  counts.batches = batches;
  counts.sites = std::visit(
      [](auto& l) -> std::vector<space::site> {
        if constexpr (requires { l.perimeter(); }) {
          return l.perimeter();
        } else {
          return {};
        }
      },
      (*w)->lattice);
  counts.batch_hits.assign(counts.sites.size() * batches, 0);
  return probe_run(std::move(w).value(), std::move(counts));
}

dla::expected<probe_run> probe_run::start_continuum(space::kind kind,
                                                    std::span<const std::array<double, 3>> centres,
                                                    std::uint64_t seed, std::size_t batches) {
  if (space::row(kind).on_lattice()) {
    return dla::unexpected(dla::error("not a space off the lattice"));
  }
  if (centres.empty()) return dla::unexpected(dla::error("no particles"));
  if (batches == 0) return dla::unexpected(dla::error("no batches"));
  return space::visit_kind_of<space::coordinate_type::real>(
      kind, [&](auto each) -> dla::expected<probe_run> {
        constexpr int D = space::row(decltype(each)::value).dim;
        constexpr std::size_t axes = D;
        // Cells must fit 32-bit coordinates; far beyond any aggregate a run
        // grows.
        constexpr double kReach = 1e9;
        for (std::size_t i = 0; i < centres.size(); ++i) {
          for (std::size_t k = 0; k < axes; ++k) {
            if (!(std::abs(centres[i][k]) < kReach)) {
              return dla::unexpected(dla::error("particle " + std::to_string(i + 1) +
                                                ": a coordinate that is not finite or beyond 1e9"));
            }
          }
        }
        if (const auto overlap = continuum::find_overlap<D>(points_of<D>(centres))) {
          const auto& a = centres[overlap->first];
          const auto& b = centres[overlap->second];
          double d2 = 0;
          for (std::size_t k = 0; k < axes; ++k) {
            const double e = a[k] - b[k];
            d2 += e * e;
          }
          return dla::unexpected(dla::error("particles " + std::to_string(overlap->first + 1) +
                                            " and " + std::to_string(overlap->second + 1) +
                                            " overlap (centres " +
                                            std::string(text::render_f64(std::sqrt(d2)).view()) +
                                            " apart, less than one diameter)"));
        }
        probe_counts counts;
        counts.kind = kind;
        counts.batches = batches;
        counts.centres.reserve(centres.size());
        counts.sites.reserve(centres.size());
        for (const auto& c : centres) {
          std::array<double, 3> centre{};
          for (std::size_t k = 0; k < axes; ++k) centre[k] = c[k];
          counts.centres.push_back(centre);
          counts.sites.push_back(cell_of(centre));
        }
        counts.batch_hits.assign(counts.sites.size() * batches, 0);
        probe_counts contacts;
        contacts.kind = kind;
        contacts.batches = batches;
        auto w = std::unique_ptr<walk>(new walk{
            continuum_walk<D>(points_of<D>(centres), probe_stream(seed)), probe_stream(seed)});
        probe_run run(std::move(w), std::move(counts));
        run.walk_contacts_ = true;
        run.contacts_ = std::move(contacts);
        return run;
      });
}

probe_run::probe_run(std::unique_ptr<walk> w, probe_counts counts)
    : walk_(std::move(w)), counts_(std::move(counts)) {}
probe_run::probe_run(probe_run&&) noexcept = default;
probe_run& probe_run::operator=(probe_run&&) noexcept = default;
probe_run::~probe_run() = default;

void probe_run::advance(std::uint64_t n) {
  std::visit(
      [&](auto& l) {
        for (std::uint64_t i = 0; i < n; ++i) {
          const std::size_t batch = counts_.probes % counts_.batches;
          std::uint32_t k = 0;
          if constexpr (requires { l.perimeter(); }) {
            k = l.hit(walk_->rng);
          } else {
            std::array<double, 3> at{};
            k = l.hit(walk_->rng, at);
            const space::site cell = cell_of(at);
            const auto [it, added] = walk_->contact_cells.emplace(
                cell, static_cast<std::uint32_t>(contacts_.sites.size()));
            if (added) {
              contacts_.sites.push_back(cell);
              contacts_.batch_hits.resize(contacts_.batch_hits.size() + contacts_.batches, 0);
            }
            contacts_.batch_hits[it->second * contacts_.batches + batch] += 1;
            ++contacts_.probes;
          }
          counts_.batch_hits[k * counts_.batches + batch] += 1;
          ++counts_.probes;
        }
      },
      walk_->lattice);
}

float probe_run::release_radius() const {
  return std::visit([](const auto& l) { return l.release_radius(); }, walk_->lattice);
}

}  // namespace dla::harmonic
