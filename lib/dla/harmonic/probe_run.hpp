// probe_run: M probes on one fixed aggregate, made in chunks, and their hit
// counts per perimeter site. The probes draw from a stream of their own seed,
// derived so that it never coincides with the growth stream of the same
// seed: probing an aggregate grown with seed S by probes of seed S gives
// walks unrelated to the ones that grew it. The same aggregate and seed give
// the same counts however the probes are cut into chunks.
//
// Counts are kept per batch (probe i goes to batch i mod batches) so that the
// spectrum's errors can be estimated from the spread between batches.
//
// Off the lattice (continuum) the probes are the continuum walk's own
// (continuum::continuum_system::first_contact): released uniformly on the
// circle (sphere) of radius R_max + 2, moved by exact first-exit jumps and the
// short-step contact rule, far walkers returned by the exact law, stopped at
// their first contact and never joining. A probe is counted on the particle it
// touched (counts(): one row per particle), and also on the unit cell of the
// point where it stopped, the walker's centre touching that particle
// (contact_counts()). The spectrum is taken over the contact cells: binning
// each particle's share at its centre makes every particle an atom, which
// hides the measure's structure below a few diameters (on 10^4-particle
// aggregates D_1 reads 0.85 over ε 2–64 from the centres, 1.02 from the
// contact points).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "dla/error/expected.hpp"
#include "dla/random/random_source.hpp"
#include "dla/space/aggregate.hpp"

namespace dla::harmonic {

// How probes move: unit lattice steps everywhere (probe_space.hpp), or the
// lattice jump walk (engine/jump_system.hpp), which jumps a walker to the
// boundary of the largest box around it that holds no perimeter site, drawn
// from the walk's exact first-exit law, and returns walkers from far away
// (1024 release radii) by the exterior Poisson kernel. Both are the simple
// random walk in distribution, so they give the same measure.
enum class probe_walk { steps, jumps };

// Batches the counts are split into unless asked otherwise.
inline constexpr std::size_t kBatches = 16;

// Hits per free site next to the aggregate (its perimeter). Every perimeter
// site is listed, hit or not, in the order its particles joined and then
// the directions of their neighbours.
//
// Off the lattice the counts are per particle instead, in file order:
// `centres` holds the particles' centres (z = 0 in 2D) and `sites` the unit
// cell of each centre (the floor of each coordinate, in particle diameters),
// on which the spectrum's boxes bin them. On a lattice `centres` is empty.
struct probe_counts {
  space::kind kind = space::kind::square;
  std::vector<space::site> sites;
  std::vector<std::array<double, 3>> centres;
  std::size_t batches = kBatches;
  // sites.size() × batches, site after site.
  std::vector<std::uint64_t> batch_hits;
  std::uint64_t probes = 0;

  std::uint64_t hits(std::size_t site) const {
    std::uint64_t total = 0;
    for (std::size_t b = 0; b < batches; ++b) total += batch_hits[site * batches + b];
    return total;
  }
};

// The probes' random source for `seed`: split_mix64 of the seed after a fixed
// offset fills the state, so it shares no state with RandomSource::seeded.
random::RandomSource probe_stream(std::uint64_t seed);

class probe_run {
 public:
  // A run on `a` (2: square lattice, 3: cubic). Refuses an aggregate with no
  // particles or one reaching so far from the origin that the walk's integer
  // sums could overflow.
  static dla::expected<probe_run> start(const space::aggregate& a, std::uint64_t seed,
                                        probe_walk walk = probe_walk::steps,
                                        std::size_t batches = kBatches);

  // A run on the aggregate of `centres` in `kind`, a space off the lattice
  // (the coordinates past the kind's are ignored). Refuses a lattice kind, no
  // particles, a coordinate that is not finite and two particles closer than
  // one diameter (as `dla grow --start` does).
  static dla::expected<probe_run> start_continuum(space::kind kind,
                                                  std::span<const std::array<double, 3>> centres,
                                                  std::uint64_t seed,
                                                  std::size_t batches = kBatches);

  probe_run(probe_run&&) noexcept;
  probe_run& operator=(probe_run&&) noexcept;
  ~probe_run();

  // n more probes.
  void advance(std::uint64_t n);

  const probe_counts& counts() const { return counts_; }
  // Off the lattice, the hits per unit cell of the contact points, the cells
  // in the order probes first reached them; on a lattice, counts() again.
  const probe_counts& contact_counts() const { return walk_contacts_ ? contacts_ : counts_; }
  // The radius of the release circle (sphere).
  float release_radius() const;

 private:
  struct walk;
  probe_run(std::unique_ptr<walk> w, probe_counts counts);

  std::unique_ptr<walk> walk_;
  probe_counts counts_;
  bool walk_contacts_ = false;
  probe_counts contacts_;
};

}  // namespace dla::harmonic
