// What `dla harmonic` reports of a probe run: the growth probability of each
// perimeter site (harmonic.csv), the spectrum with its errors (spectrum.csv),
// and the same as one JSON object or a short summary, with the box sides the
// fits used and the aggregate's own box-counting dimension on those boxes
// (the other side of Halsey's law).
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "dla/error/expected.hpp"
#include "dla/harmonic/multifractal.hpp"
#include "dla/harmonic/probe_run.hpp"
#include "dla/space/aggregate.hpp"

namespace dla::harmonic {

struct harmonic_result {
  std::string input;
  std::uint64_t seed = 0;
  box_grid grid;
  spectrum_estimate spectrum;
  double box_dimension = 0;  // of the aggregate's particles on `grid`
  std::vector<std::string> warnings;
};

// The spectrum of `counts` over the default grid and orders, the particles'
// box-counting dimension on the same boxes and the warnings the counts call
// for. Refuses a run without probes and a perimeter too small for the grid.
dla::expected<harmonic_result> measure(std::string input, std::uint64_t seed,
                                       const probe_counts& counts,
                                       std::span<const space::site> particles);

// The same with the spectrum (and its grid) taken over `binned`, the hits
// per contact cell off the lattice (probe_run::contact_counts), while the
// warnings speak of `counts`, the hits per particle.
dla::expected<harmonic_result> measure(std::string input, std::uint64_t seed,
                                       const probe_counts& counts, const probe_counts& binned,
                                       std::span<const space::site> particles);

// harmonic.csv: the site's coordinates ("x,y" on the square lattice,
// "r0,r1,r2" on the cubic one, as positions files name them), "hits" and
// "probability" (hits over probes), one row per perimeter site. Off the
// lattice, one row per particle in file order: its centre ("x,y" or "x,y,z",
// reals in shortest round-trip form), then the hits on that particle.
std::string render_harmonic_csv(const probe_counts& counts);

// A harmonic.csv read back: the lattice from its header, the sites and
// their probabilities. Errors name the line.
struct site_probabilities {
  space::kind kind = space::kind::square;
  std::vector<space::site> sites;
  std::vector<double> probability;
};
dla::expected<site_probabilities> parse_harmonic_csv(std::string_view text);

// An off-lattice harmonic.csv read back: the kind from its header
// ("x,y,…" or "x,y,z,…"), each particle's centre (z = 0 in the plane) and
// probability, in the file's order. Errors name the line.
struct particle_probabilities {
  space::kind kind = space::kind::continuum_2d;
  std::vector<std::array<double, 3>> centres;
  std::vector<double> probability;
};
dla::expected<particle_probabilities> parse_particle_probabilities(std::string_view text);

// spectrum.csv: the header line below, then one row per order.
inline constexpr std::string_view kSpectrumHeader =
    "q,tau,tau_stderr,dq,dq_stderr,alpha,alpha_stderr,f,f_stderr";
std::string render_spectrum_csv(const spectrum_estimate& spectrum);

// A spectrum.csv read back: the header exactly, then rows of nine numbers
// ("NaN" where an error is unknown). Errors name the line.
dla::expected<spectrum_estimate> parse_spectrum_csv(std::string_view text);

// {"input", "probes", "seed", "sites", "range": [lo, hi], "box_dimension",
//  "spectrum": [{"q", "tau", "dq", "stderr", "dq_stderr", "alpha",
//  "alpha_stderr", "f", "f_stderr"}, …], "warnings"}; "stderr" is τ's.
std::string render_json(const harmonic_result& result, const probe_counts& counts);

// A few lines: the probes, the sides, D_1 and τ(3) beside what Makarov and
// Halsey predict, and the warnings.
std::string render_summary(const harmonic_result& result, const probe_counts& counts);

}  // namespace dla::harmonic
