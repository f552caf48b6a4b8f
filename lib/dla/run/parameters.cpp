// The parameters' names, rules and run.json form.
#include "dla/run/parameters.hpp"

#include <cmath>

#include "dla/text/numbers.hpp"

namespace dla::run {
namespace {

// Builds "--flag value: rule", so option dim with value "4" starts its message "--dim 4: ". The
// value arrives as text because each caller picks its own rendering, such as debug_float for the
// sticking probability.
dla::unexpected<dla::error> refuse(const option_text& option, const std::string& value,
                                   std::string_view rule) {
  return dla::unexpected(dla::error(option.flag() + " " + value + ": " + std::string(rule)));
}

// Declared ahead because check_release and check_walk call them; the definitions stand in the
// second unnamed namespace below, which is the same namespace within this source file.
dla::expected<void> check_continuum_release(release_rule release);
dla::expected<void> check_continuum_walk(walk_rule walk);

}  // namespace

// The kinds table decides which dimensions pass, but the message spells the two lattices out, so a
// change to the table's lattices needs the text changed with it.
dla::expected<space::kind> kind_of_dim(int dim) {
  if (auto kind = space::lattice_of_dim(dim)) return *kind;
  return refuse(dim_option, std::to_string(dim), "the lattices are 2 (square) and 3 (cubic)");
}

dla::expected<void> check_release(space::kind kind, release_rule release) {
  const space::kind_row& row = space::row(kind);
  if (row.allows(release)) return {};
  // Has to come before the message below, whose hint about --dim makes sense only for a lattice.
  if (!row.on_lattice()) return check_continuum_release(release);
  // "--release octant needs --dim 3: the square lattice releases on the whole
  // circle", naming the first lattice that allows the rule.
  std::string needs;
  // The second condition skips a kind that allows the rule but is not the one --dim selects for
  // its dimension. With no match, needs stays empty and the message goes straight on to ": the
  // ...".
  for (const space::kind_row& other : space::kinds) {
    if (other.allows(release) && space::lattice_of_dim(other.dim) == other.id) {
      needs = " needs " + dim_option.flag() + " " + std::to_string(other.dim);
      break;
    }
  }
  return dla::unexpected(dla::error(
      release_option.flag() + " " + std::string(release_name(release)) + needs + ": the " +
      std::string(row.space_name) + " releases on the whole " + std::string(row.release_surface)));
}

dla::expected<void> check_particles(std::uint64_t particles) {
  if (particles < 2) {
    return refuse(particles_option, std::to_string(particles),
                  "an aggregate needs at least 2 particles to be measured");
  }
  return {};
}

dla::expected<void> check_particles_fit(space::kind kind, std::uint64_t particles) {
  // The limit comes from the row that bound_of points to, which may be another kind's, and the
  // message then names that row's space.
  const space::kind_row& row = space::row(space::row(kind).bound_of);
  const std::uint64_t most = row.most_particles;
  // Exactly `most` particles pass; the first count refused is one more.
  if (particles > most) {
    return refuse(particles_option, std::to_string(particles),
                  "the " + std::string(row.space_name) + " holds at most " + std::to_string(most) +
                      " particles within a run's reach (squared distances below 2^31)");
  }
  return {};
}

dla::expected<void> check_stick(float stick) {
  // Written as a negated comparison so that NaN is caught: every ordering with NaN is false, and
  // `stick <= 0.0f` would let it through. Negative infinity fails here too, which leaves isfinite
  // to catch positive infinity.
  if (!(stick > 0.0f) || !std::isfinite(stick)) {
    return refuse(stick_option, dla::text::debug_float(stick),
                  "the sticking probability must be a number above 0, or no walker sticks");
  }
  // Equality is refused, so the smallest value accepted is the next float up. Zero and negative
  // values would match as well, but the check above has already given them their own message.
  if (stick <= kSmallestContactDraw) {
    return refuse(stick_option, dla::text::debug_float(stick),
                  "the sticking probability must be above " +
                      dla::text::debug_float(kSmallestContactDraw) +
                      ", the smallest contact draw above 0; below it a walker sticks only on a "
                      "draw of exactly 0, once in 8.4 million contacts whatever the value");
  }
  if (stick > 1.0f) {
    return refuse(stick_option, dla::text::debug_float(stick),
                  "the sticking probability is at most 1 (every contact sticks)");
  }
  return {};
}

dla::expected<void> check_walk(space::kind kind, release_rule release, walk_rule walk) {
  // This branch refuses whatever walk it is given, even the default steps.
  if (!space::row(kind).has_walk_rules()) return check_continuum_walk(walk);
  if (!space::row(kind).allows(walk)) {
    return refuse(walk_option, std::string(walk_name(walk)),
                  "the " + std::string(space::row(kind).space_name) + " has no such walk");
  }
  // Looks only at the pairing; whether the kind allows the release at all is left to
  // check_release, which check runs first.
  if (walk == walk_rule::jumps && release == release_rule::octant) {
    return dla::unexpected(dla::error(walk_option.flag() + " jumps needs " + release_option.flag() +
                                      " sphere: its far return comes back all round"));
  }
  return {};
}

// Stops at the first broken rule, so the order of the calls decides which message a run with
// several faults gets.
dla::expected<void> check(const parameters& p) {
  if (auto ok = check_release(p.kind, p.release); !ok) return ok;
  if (auto ok = check_particles(p.particles); !ok) return ok;
  if (auto ok = check_particles_fit(p.kind, p.particles); !ok) return ok;
  if (auto ok = check_stick(p.stick); !ok) return ok;
  // A kind with a walk of its own has no walk to choose: p.walk is not read.
  if (!space::row(p.kind).has_walk_rules()) return {};
  return check_walk(p.kind, p.release, p.walk);
}

namespace {

// The refusals off the lattice, in its own words.
dla::expected<void> check_continuum_release(release_rule release) {
  if (release == release_rule::octant) {
    return dla::unexpected(
        dla::error(release_option.flag() +
                   " octant: off the lattice walkers start all round the circle or sphere; leave " +
                   release_option.flag() + " out or give sphere"));
  }
  return {};
}

// Has no successful outcome, which is why check returns before it reaches check_walk for such a
// kind.
dla::expected<void> check_continuum_walk(walk_rule walk) {
  return dla::unexpected(dla::error(walk_option.flag() + " " + std::string(walk_name(walk)) +
                                    ": off the lattice the walk is the Brownian one of exact "
                                    "jumps; leave " +
                                    walk_option.flag() + " out"));
}

}  // namespace

// Does no checking of its own: the stick is written as debug_float gives it, and for NaN or
// infinity that text is not JSON, so p should have passed check first.
std::string render_json(const parameters& p) {
  std::string out = "{\"dim\": " + std::to_string(space::row(p.kind).dim);
  out += ", \"seed\": " + std::to_string(p.seed);
  out += ", \"particles\": " + std::to_string(p.particles);
  out += ", \"stick\": " + dla::text::debug_float(p.stick);
  out += ", \"release\": \"" + std::string(release_name(p.release)) + "\"";
  // A missing "walk" key therefore stands for steps.
  if (p.walk == walk_rule::jumps) out += ", \"walk\": \"jumps\"";
  out += "}";
  return out;
}

}  // namespace dla::run
