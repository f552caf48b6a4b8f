// The parameters' names, rules and run.json form.
#include "dla/run/parameters.hpp"

#include <cmath>

#include "dla/text/numbers.hpp"

namespace dla::run {
namespace {

dla::unexpected<dla::error> refuse(const option_text& option, const std::string& value,
                                   std::string_view rule) {
  return dla::unexpected(dla::error(option.flag() + " " + value + ": " + std::string(rule)));
}

}  // namespace

std::string_view release_name(release_rule rule) {
  return rule == release_rule::octant ? "octant" : "sphere";
}

std::optional<release_rule> release_from_name(std::string_view name) {
  if (name == "sphere") return release_rule::sphere;
  if (name == "octant") return release_rule::octant;
  return std::nullopt;
}

std::string_view walk_name(walk_rule walk) {
  return walk == walk_rule::jumps ? "jumps" : "steps";
}

std::optional<walk_rule> walk_from_name(std::string_view name) {
  if (name == "steps") return walk_rule::steps;
  if (name == "jumps") return walk_rule::jumps;
  return std::nullopt;
}

dla::expected<void> check_dim(int dim) {
  if (dim != 2 && dim != 3) {
    return refuse(dim_option, std::to_string(dim), "the lattices are 2 (square) and 3 (cubic)");
  }
  return {};
}

dla::expected<void> check_release(int dim, release_rule release) {
  if (dim == 2 && release == release_rule::octant) {
    return dla::unexpected(dla::error(release_option.flag() + " octant needs " + dim_option.flag() +
                                      " 3: the square lattice releases on the whole circle"));
  }
  return {};
}

dla::expected<void> check_particles(std::uint64_t particles) {
  if (particles < 2) {
    return refuse(particles_option, std::to_string(particles),
                  "an aggregate needs at least 2 particles to be measured");
  }
  return {};
}

dla::expected<void> check_particles_fit(int dim, std::uint64_t particles) {
  const std::uint64_t most = dim == 3 ? kMostParticlesCubic : kMostParticlesSquare;
  if (particles > most) {
    return refuse(particles_option, std::to_string(particles),
                  "the " + std::string(dim == 3 ? "cubic" : "square") + " lattice holds at most " +
                      std::to_string(most) +
                      " particles within a run's reach (squared distances below 2^31)");
  }
  return {};
}

dla::expected<void> check_stick(float stick) {
  if (!(stick > 0.0f) || !std::isfinite(stick)) {
    return refuse(stick_option, dla::text::debug_float(stick),
                  "the sticking probability must be a number above 0, or no walker sticks");
  }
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

dla::expected<void> check_walk(release_rule release, walk_rule walk) {
  if (walk == walk_rule::jumps && release == release_rule::octant) {
    return dla::unexpected(dla::error(walk_option.flag() + " jumps needs " + release_option.flag() +
                                      " sphere: its far return comes back all round"));
  }
  return {};
}

dla::expected<void> check(const parameters& p) {
  if (auto ok = check_dim(p.dim); !ok) return ok;
  if (auto ok = check_release(p.dim, p.release); !ok) return ok;
  if (auto ok = check_particles(p.particles); !ok) return ok;
  if (auto ok = check_particles_fit(p.dim, p.particles); !ok) return ok;
  if (auto ok = check_stick(p.stick); !ok) return ok;
  return check_walk(p.release, p.walk);
}

std::string render_json(const parameters& p) {
  std::string out = "{\"dim\": " + std::to_string(p.dim);
  out += ", \"seed\": " + std::to_string(p.seed);
  out += ", \"particles\": " + std::to_string(p.particles);
  out += ", \"stick\": " + dla::text::debug_float(p.stick);
  out += ", \"release\": \"" + std::string(release_name(p.release)) + "\"";
  if (p.walk == walk_rule::jumps) out += ", \"walk\": \"jumps\"";
  out += "}";
  return out;
}

}  // namespace dla::run
