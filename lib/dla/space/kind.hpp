// The kinds of space a run can grow in, listed once. Each row says what the
// rest of the toolkit needs to know about its kind: its name as users spell
// it, its dimension (what --dim, run.json, plan.tsv and the checkpoint
// record), the type of its coordinates, the column names of its positions
// file, the release and walk rules it allows, and which of a run's optional
// result files it has. `visit_kind` is the one dispatch from a kind known at
// run time to code written once for every kind (kind_types.hpp gives each
// kind's point and storage types, engine/systems.hpp its system): nothing
// else in the toolkit switches on a kind or a dimension.
//
// A new kind: its enumerator and row here (rows in enumerator order), its
// point and storage in kind_types.hpp, and its system in engine/systems.hpp
// (on a lattice) or kind_types.hpp (a space with a walk of its own).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

namespace dla::space {

enum class kind : std::uint8_t { square, cubic, continuum_2d, continuum_3d };

// Where walkers start: all round the sphere (circle) of the add radius, or
// (as `model --dim 3` does) on its octant with every coordinate >= 0. The
// values are those of the checkpoint's release byte.
enum class release_rule : std::uint8_t { sphere = 0, octant = 1 };

// "sphere", "octant".
std::string_view release_name(release_rule rule);
std::optional<release_rule> release_from_name(std::string_view name);

// How walkers move: one lattice step per update, as `model` does, with its
// kill circle, or the jump walk (engine/jump_system.hpp): the same walk in
// distribution, jumping across empty boxes, with a far return law instead of
// the kill circle. The values are those of the checkpoint's walk byte.
enum class walk_rule : std::uint8_t { steps = 0, jumps = 1 };

// "steps", "jumps".
std::string_view walk_name(walk_rule rule);
std::optional<walk_rule> walk_from_name(std::string_view name);

// What a coordinate is: a signed 32-bit lattice index, or a real number (a
// double) off the lattice.
enum class coordinate_type : std::uint8_t { integer, real };

struct kind_row {
  kind id;
  std::string_view space;       // "lattice" or "continuum", as --space spells it
  std::string_view name;        // "square": as --kind-like texts and messages spell it
  std::string_view space_name;  // "square lattice": the report's "300 particles, square lattice"
  std::string_view placed;      // "on the square lattice": "5000 particles on the square lattice"
  std::string_view title;       // "square lattice", "continuum 2D": a sweep figure's title
  int dim;                      // coordinates per point: 2 or 3, as --dim spells it
  coordinate_type coordinates;
  // The header of the positions file the toolkit writes, one name per
  // coordinate (the first `dim` are used).
  std::array<std::string_view, 3> columns;
  // The release rules the kind allows, the default first, and the name of
  // the surface walkers are released on ("circle", "sphere").
  std::array<std::optional<release_rule>, 2> releases;
  std::string_view release_surface;
  // The rule the kind's point type places walkers by itself (its
  // release_point): the rule of `model`.
  release_rule own_release;
  // The walk rules the kind allows, the default first; none where the kind
  // has a walk of its own that no --walk names (off the lattice, the
  // Brownian walk of exact jumps).
  std::array<std::optional<walk_rule>, 2> walks;
  // Whether a run writes the box-count table of `tools box-count` (a table
  // of the square lattice).
  bool box_count_table;
  // Whether its aggregates are solids: drawn as spheres seen along a line of
  // sight (which --axis and --view choose), and written as a PLY point cloud
  // besides the picture, to turn round. The others lie in a plane, drawn from
  // above.
  bool solid;
  // The box of its side-s boxes: "square", "cube".
  std::string_view box;
  // The most particles a run can hold: the cells within a run's reach (every
  // particle joins where the squared distance is below 2^31, the engine's
  // 32-bit sums): about pi 2^31 on the square lattice, 4/3 pi 2^46.5 on the
  // cubic one. Off the lattice a run is held to the bound of the lattice of
  // its dimension, which `bound_of` names (the refusal is in its words).
  std::uint64_t most_particles;
  kind bound_of;

  constexpr bool allows(release_rule r) const {
    for (const auto& allowed : releases) {
      if (allowed == r) return true;
    }
    return false;
  }
  constexpr bool allows(walk_rule w) const {
    for (const auto& allowed : walks) {
      if (allowed == w) return true;
    }
    return false;
  }
  constexpr std::span<const std::string_view> column_names() const {
    return std::span(columns).first(static_cast<std::size_t>(dim));
  }
  constexpr bool on_lattice() const { return coordinates == coordinate_type::integer; }
  // Whether --walk chooses among walks of this kind (none: a walk of its own).
  constexpr bool has_walk_rules() const { return walks[0].has_value(); }
};

inline constexpr std::array<kind_row, 4> kinds = {{
    {.id = kind::square,
     .space = "lattice",
     .name = "square",
     .space_name = "square lattice",
     .placed = "on the square lattice",
     .title = "square lattice",
     .dim = 2,
     .coordinates = coordinate_type::integer,
     .columns = {"x", "y", ""},
     .releases = {release_rule::sphere, std::nullopt},
     .release_surface = "circle",
     .own_release = release_rule::sphere,
     .walks = {walk_rule::steps, walk_rule::jumps},
     .box_count_table = true,
     .solid = false,
     .box = "square",
     .most_particles = 6746518852,
     .bound_of = kind::square},
    {.id = kind::cubic,
     .space = "lattice",
     .name = "cubic",
     .space_name = "cubic lattice",
     .placed = "on the cubic lattice",
     .title = "cubic lattice",
     .dim = 3,
     .coordinates = coordinate_type::integer,
     .columns = {"r0", "r1", "r2"},
     .releases = {release_rule::sphere, release_rule::octant},
     .release_surface = "sphere",
     .own_release = release_rule::octant,
     .walks = {walk_rule::steps, walk_rule::jumps},
     .box_count_table = false,
     .solid = true,
     .box = "cube",
     .most_particles = 416853457182099,
     .bound_of = kind::cubic},
    // Disks of diameter 1 in the plane, balls in space: walkers released all
    // round, moving by the exact Brownian jumps of continuum/.
    {.id = kind::continuum_2d,
     .space = "continuum",
     .name = "continuum",
     .space_name = "off the lattice in 2D",
     .placed = "off the lattice in 2D",
     .title = "continuum 2D",
     .dim = 2,
     .coordinates = coordinate_type::real,
     .columns = {"x", "y", ""},
     .releases = {release_rule::sphere, std::nullopt},
     .release_surface = "circle",
     .own_release = release_rule::sphere,
     .walks = {std::nullopt, std::nullopt},
     .box_count_table = false,
     .solid = false,
     .box = "square",
     .most_particles = 6746518852,
     .bound_of = kind::square},
    {.id = kind::continuum_3d,
     .space = "continuum",
     .name = "continuum",
     .space_name = "off the lattice in 3D",
     .placed = "off the lattice in 3D",
     .title = "continuum 3D",
     .dim = 3,
     .coordinates = coordinate_type::real,
     .columns = {"x", "y", "z"},
     .releases = {release_rule::sphere, std::nullopt},
     .release_surface = "sphere",
     .own_release = release_rule::sphere,
     .walks = {std::nullopt, std::nullopt},
     .box_count_table = false,
     .solid = true,
     .box = "cube",
     .most_particles = 416853457182099,
     .bound_of = kind::cubic},
}};

constexpr const kind_row& row(kind k) {
  return kinds[static_cast<std::size_t>(k)];
}

// The kind of `space` ("lattice", "continuum") of dimension `dim` (what
// --space and --dim, and the files' "space" and "dim" fields, name), if there
// is one.
constexpr std::optional<kind> kind_of(std::string_view space, int dim) {
  for (const kind_row& r : kinds) {
    if (r.space == space && r.dim == dim) return r.id;
  }
  return std::nullopt;
}

// The spaces of the rows ("lattice", "continuum"), each once, in table
// order: what --space offers.
std::vector<std::string_view> space_names();

// The header line of the kind's positions file, its column names joined by
// commas ("x,y", "r0,r1,r2").
std::string column_header(kind k);

// The kind whose coordinates are `coordinates` and whose positions file has
// the header line `header`, if there is one.
std::optional<kind> kind_of_header(std::string_view header, coordinate_type coordinates);

// The lattice of dimension `dim`, if there is one.
constexpr std::optional<kind> lattice_of_dim(int dim) {
  return kind_of("lattice", dim);
}

template <kind K>
using kind_constant = std::integral_constant<kind, K>;

// f(kind_constant<K>{}) for the kind k: code written once for every kind,
// instantiated for each row.
template <typename F>
decltype(auto) visit_kind(kind k, F&& f) {
  switch (k) {
    case kind::square:
      return f(kind_constant<kind::square>{});
    case kind::cubic:
      return f(kind_constant<kind::cubic>{});
    case kind::continuum_2d:
      return f(kind_constant<kind::continuum_2d>{});
    case kind::continuum_3d:
      return f(kind_constant<kind::continuum_3d>{});
  }
  std::abort();  // not a kind of the table
}

// The first row whose coordinates are `c`.
constexpr kind first_kind_of(coordinate_type c) {
  for (const kind_row& r : kinds) {
    if (r.coordinates == c) return r.id;
  }
  return kinds[0].id;  // every coordinate type has a row
}

// visit_kind for code written only for the kinds whose coordinates are C (the
// lattices, or the spaces off them): f is instantiated for those rows alone,
// and k must be one of them.
template <coordinate_type C, typename F>
decltype(auto) visit_kind_of(kind k, F&& f) {
  using result = decltype(f(kind_constant<first_kind_of(C)>{}));
  return visit_kind(k, [&](auto each) -> result {
    if constexpr (row(decltype(each)::value).coordinates == C) {
      return f(each);
    } else {
      std::abort();  // a kind of other coordinates
    }
  });
}

}  // namespace dla::space
