// The parameters of one run (kind of space, seed, size, sticking
// probability, release rule, walk) and everything said about them in one place: their defaults,
// the rules a run needs them to keep (one message each, in the option's
// words), and their text forms: the options and help texts of `dla grow` and
// `dla sweep`, and the "parameters" object of run.json. grow runs one point
// of them, sweep plans many; both take the vocabulary from here.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "dla/error/expected.hpp"
#include "dla/space/kind.hpp"

namespace dla::run {

// The release rules are the kinds table's (each kind lists those it allows);
// a run names them as the table does.
// So are the walk rules (steps, the default and `model`'s walk, and jumps).
using space::release_from_name;
using space::release_name;
using space::release_rule;
using space::walk_from_name;
using space::walk_name;
using space::walk_rule;

// One run's parameters; the member initialisers are the defaults of a new
// `dla grow` run.
struct parameters {
  space::kind kind = space::kind::square;  // --dim 2: square lattice, 3: cubic
  std::uint64_t seed = 1;                  // the random source's seed
  std::uint64_t particles = 5000;          // the seed particle included
  float stick = 1.0f;                      // sticking probability per contact
  release_rule release = release_rule::sphere;
  walk_rule walk = walk_rule::steps;

  friend bool operator==(const parameters&, const parameters&) = default;
};

// The rules, each refusing in one message that starts with the option and the
// value as a run holds it ("--stick 2.0: ..."):
//   a release rule the kind allows (the octant only on the cubic lattice);
dla::expected<void> check_release(space::kind kind, release_rule release);
//   at least 2 particles (the seed alone has nothing to measure);
dla::expected<void> check_particles(std::uint64_t particles);
//   no more particles than the kind holds within a run's reach (its row's
//   most_particles);
inline constexpr std::uint64_t kMostParticlesSquare =
    space::row(space::kind::square).most_particles;
inline constexpr std::uint64_t kMostParticlesCubic = space::row(space::kind::cubic).most_particles;
dla::expected<void> check_particles_fit(space::kind kind, std::uint64_t particles);
//   a sticking probability that is a finite number above 0 (or nothing ever
//   sticks), above the smallest contact draw other than 0 (below it every
//   value sticks alike, on a draw of exactly 0: 2^-23 of contacts, so a run
//   never ends), and at most 1 (a probability).
// The smallest value above 0 that RandomSource::uniform_unit_closed returns:
// the fraction 2^-23 stretched by 1 + 2^-23, exactly a float.
inline constexpr float kSmallestContactDraw = 0x1p-23f * (1.0f + 0x1p-23f);
dla::expected<void> check_stick(float stick);
//   a walk the kind allows, and the jump walk only with the all-round
//   release (its far return comes back on the whole circle or sphere);
dla::expected<void> check_walk(space::kind kind, release_rule release, walk_rule walk);
// Every rule, in the order above.
dla::expected<void> check(const parameters& p);

// Off the lattice (`--space continuum`) the release and walk rules refuse in
// their own words: walkers start all round the circle or sphere, so no octant
// release, and the walk is the Brownian one of exact jumps, so no --walk at
// all (check leaves p.walk unread there; a caller asks check_walk only when a
// walk was given).

// The kind of space `--dim DIM` names: the lattice of that dimension.
dla::expected<space::kind> kind_of_dim(int dim);

// The option of one parameter as `dla grow` and `dla sweep` show it: the long
// name, the value's name in the help screen, the help text, the default as
// help shows it (it reads back as the default of `parameters`), and for a
// closed set its values in listing order.
struct option_text {
  std::string_view name;
  std::string_view value_name;
  std::string_view about;
  std::string_view default_text;
  std::array<std::string_view, 2> choices{};  // empty views: an open value

  // "--dim".
  std::string flag() const { return "--" + std::string(name); }
};

inline constexpr option_text dim_option{
    "dim", "DIM", "lattice: 2 square, 3 cubic", "2", {"2", "3"}};
inline constexpr option_text seed_option{"seed", "S", "seed of the random source", "1"};
inline constexpr option_text particles_option{
    "particles", "N", "particles of the aggregate, the seed included", "5000"};
inline constexpr option_text stick_option{"stick", "P", "sticking probability per contact", "1"};
inline constexpr option_text release_option{
    "release", "RULE", "where walkers start on the cubic lattice", "sphere", {"sphere", "octant"}};
inline constexpr option_text walk_option{
    "walk",
    "WALK",
    "how walkers move: unit steps, or jumps across empty boxes",
    "steps",
    {"steps", "jumps"}};

// The "parameters" object of run.json, on one line:
//   {"dim": 2, "seed": 1, "particles": 5000, "stick": 1.0, "release": "sphere"}
// with `, "walk": "jumps"` before the brace for a jump-walk run (a run of
// unit steps keeps the object it always had).
std::string render_json(const parameters& p);

}  // namespace dla::run
