// The parameters of one `dla grow` run: lattice, seed, size, sticking
// probability and release rule, their check, and their names on the command
// line and in run.json.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "dla/error/expected.hpp"

namespace dla::grow {

// Where walkers start on the cubic lattice: all round the sphere of the add
// radius, or (as `model --dim 3` does) on its octant with every coordinate
// >= 0. On the square lattice the one rule is the whole circle, which is the
// two-dimensional sphere: `sphere` is accepted there, `octant` refused.
enum class release_rule : std::uint8_t { sphere = 0, octant = 1 };

// "sphere", "octant".
std::string_view release_name(release_rule rule);
std::optional<release_rule> release_from_name(std::string_view name);

struct parameters {
  int dim = 2;                     // 2: square lattice, 3: cubic
  std::uint64_t seed = 1;          // the random source's seed
  std::uint64_t particles = 5000;  // the seed particle included
  float stick = 1.0f;              // sticking probability per contact
  release_rule release = release_rule::sphere;

  friend bool operator==(const parameters&, const parameters&) = default;
};

// Refuses what no run can do, in the option's words: a dimension other than
// 2 or 3, the octant release on the square lattice, fewer than 2 particles
// (there would be nothing to measure), and a sticking probability that is not
// a finite number above 0 (nothing would ever stick).
dla::expected<void> check(const parameters& p);

}  // namespace dla::grow
