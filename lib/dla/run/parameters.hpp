// The parameters of one run (lattice, seed, size, sticking probability,
// release rule, walk) and everything said about them in one place: their defaults,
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

namespace dla::run {

// Where walkers start on the cubic lattice: all round the sphere of the add
// radius, or (as `model --dim 3` does) on its octant with every coordinate
// >= 0. On the square lattice the one rule is the whole circle, which is the
// two-dimensional sphere: `sphere` is accepted there, `octant` refused. The
// values are those of the checkpoint's release byte.
enum class release_rule : std::uint8_t { sphere = 0, octant = 1 };

// "sphere", "octant".
std::string_view release_name(release_rule rule);
std::optional<release_rule> release_from_name(std::string_view name);

// How walkers move: one lattice step per update, as `model` does, with its
// kill circle (the default, byte for byte `model`'s walk), or the jump walk
// (engine/jump_system.hpp): the same walk in distribution, jumping across
// empty boxes, with a far return law instead of the kill circle. The values
// are those of the checkpoint's walk byte.
enum class walk_rule : std::uint8_t { steps = 0, jumps = 1 };

// "steps", "jumps".
std::string_view walk_name(walk_rule walk);
std::optional<walk_rule> walk_from_name(std::string_view name);

// One run's parameters; the member initialisers are the defaults of a new
// `dla grow` run.
struct parameters {
  int dim = 2;                     // 2: square lattice, 3: cubic
  std::uint64_t seed = 1;          // the random source's seed
  std::uint64_t particles = 5000;  // the seed particle included
  float stick = 1.0f;              // sticking probability per contact
  release_rule release = release_rule::sphere;
  walk_rule walk = walk_rule::steps;

  friend bool operator==(const parameters&, const parameters&) = default;
};

// The rules, each refusing in one message that starts with the option and the
// value as a run holds it ("--stick 2.0: ..."):
//   a dimension of 2 or 3;
dla::expected<void> check_dim(int dim);
//   the octant release only on the cubic lattice;
dla::expected<void> check_release(int dim, release_rule release);
//   at least 2 particles (the seed alone has nothing to measure);
dla::expected<void> check_particles(std::uint64_t particles);
//   no more particles than the lattice's cells within a run's reach (every
//   particle joins where the squared distance is below 2^31, the engine's
//   32-bit sums): about pi 2^31 cells on the square lattice, 4/3 pi 2^46.5 on
//   the cubic one;
inline constexpr std::uint64_t kMostParticlesSquare = 6746518852;
inline constexpr std::uint64_t kMostParticlesCubic = 416853457182099;
dla::expected<void> check_particles_fit(int dim, std::uint64_t particles);
//   a sticking probability that is a finite number above 0 (or nothing ever
//   sticks), above the smallest contact draw other than 0 (below it every
//   value sticks alike, on a draw of exactly 0: 2^-23 of contacts, so a run
//   never ends), and at most 1 (a probability).
// The smallest value above 0 that RandomSource::uniform_unit_closed returns:
// the fraction 2^-23 stretched by 1 + 2^-23, exactly a float.
inline constexpr float kSmallestContactDraw = 0x1p-23f * (1.0f + 0x1p-23f);
dla::expected<void> check_stick(float stick);
//   the jump walk only with the all-round release (its far return comes
//   back on the whole circle or sphere);
dla::expected<void> check_walk(release_rule release, walk_rule walk);
// Every rule, in the order above.
dla::expected<void> check(const parameters& p);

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
