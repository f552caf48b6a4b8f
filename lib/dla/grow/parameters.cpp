// The parameters' names and their check.
#include "dla/grow/parameters.hpp"

#include <cmath>
#include <string>

#include "dla/text/numbers.hpp"

namespace dla::grow {

// Turns release rules into their words and back, and refuses parameter sets that no run could use.
// Reading a name is strict: a word that matches neither rule gives an empty optional. check tests
// one condition after another and returns at the first failure, so a set with several bad values
// reports just one.
std::string_view release_name(release_rule rule) {
  return rule == release_rule::octant ? "octant" : "sphere";
}

std::optional<release_rule> release_from_name(std::string_view name) {
  if (name == "sphere") return release_rule::sphere;
  if (name == "octant") return release_rule::octant;
  return std::nullopt;
}

dla::expected<void> check(const parameters& p) {
  const auto refuse = [](std::string text) { return dla::unexpected(dla::error(std::move(text))); };
  if (p.dim != 2 && p.dim != 3) {
    return refuse("--dim " + std::to_string(p.dim) + ": the lattices are 2 (square) and 3 (cubic)");
  }
  if (p.dim == 2 && p.release == release_rule::octant) {
    return refuse(
        "--release octant needs --dim 3: the square lattice releases on the whole circle");
  }
  if (p.particles < 2) {
    return refuse("--particles " + std::to_string(p.particles) +
                  ": an aggregate needs at least 2 particles to be measured");
  }
  // The test is negated because comparisons with NaN are false: NaN fails stick > 0 and is
  // refused, while stick <= 0 would let it through. Values above 1 pass.
  if (!(p.stick > 0.0f) || !std::isfinite(p.stick)) {
    return refuse("--stick " + dla::text::debug_float(p.stick) +
                  ": the sticking probability must be a number above 0, or no walker sticks");
  }
  return {};
}

}  // namespace dla::grow
