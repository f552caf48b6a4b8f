// grow_run: building the system, and its conversions to and from a checkpoint.
#include "dla/grow/grow_run.hpp"

#include <type_traits>

namespace dla::grow {
namespace {

// The point's coordinates, the ones past its dimension 0.
template <typename P>
cell cell_of(const P& p) {
  // Zeroed first, since the loop covers only the point's own dimension: a square-lattice (4, -2)
  // becomes {4, -2, 0}. Both lattices thus share one cell form in the checkpoint.
  cell c{};
  const auto& coordinates = p.coordinates();
  for (std::size_t k = 0; k < coordinates.size(); ++k) c[k] = coordinates[k];
  return c;
}

// The point of the cell's first coordinates.
template <typename P>
P point_of(const cell& c) {
  // The length comes from P's own coordinate array, so the same code takes two or three entries of
  // the cell. Nothing is evaluated inside decltype.
  std::array<std::int64_t, std::tuple_size_v<std::decay_t<decltype(P{}.coordinates())>>> moves{};
  for (std::size_t k = 0; k < moves.size(); ++k) moves[k] = c[k];
  return P::origin().translated(moves);
}

// Whether the cell's sum of squares, taken exactly, stays below 2^31: beyond
// that no run's kill radius reaches, and the engine's 32-bit sums would wrap.
bool within_lattice_reach(const cell& c) {
  std::int64_t sum = 0;
  // Widened before multiplying, because the square of a coordinate above 46,340 no longer fits in
  // 32 bits. {46340, 0, 0} gives 2,147,395,600 and passes; {46341, 0, 0} gives 2,147,488,281 and
  // is refused.
  for (std::int32_t x : c) sum += static_cast<std::int64_t>(x) * x;
  return sum < (std::int64_t{1} << 31);
}

// Only translates the checkpoint into the engine's form and judges nothing: the callers test the
// reach of the particles beforehand, and System::restore can still refuse the result.
template <typename P>
engine::system_state<P> state_of(const checkpoint& c) {
  engine::system_state<P> state;
  state.rng = c.rng;
  state.max_particles = c.params.particles;
  state.stick_probability = c.params.stick;
  state.particles.reserve(c.particles.size());
  for (const cell& p : c.particles) state.particles.push_back(point_of<P>(p));
  state.radii = c.radii;
  // A checkpoint without a walker leaves the state's walker unset, matching what to_checkpoint
  // does in the other direction.
  if (c.walker) state.walker = point_of<P>(*c.walker);
  state.running = c.running;
  return state;
}

template <typename System>
dla::expected<System> restored(const checkpoint& c) {
  using Storage = std::decay_t<decltype(std::declval<const System&>().space())>;
  using P = std::remove_cvref_t<decltype(std::declval<System>().particles()[0])>;
  // This has to come before state_of and restore, which hand the coordinates to the engine's
  // arithmetic.
  for (const cell& p : c.particles) {
    if (!within_lattice_reach(p))
      return dla::unexpected(
          dla::error("inconsistent engine state: a particle beyond any run's reach"));
  }
  if (c.walker && !within_lattice_reach(*c.walker))
    return dla::unexpected(
        dla::error("inconsistent engine state: a walker beyond any run's reach"));
  // The state holds cells but no grid, so a new Storage is made for the restored system.
  return System::restore(state_of<P>(c), Storage(engine::kGridSize));
}

// The jump walk's storage grows with its aggregate and its sums are 64-bit:
// its bound is where a directory of tiles would no longer fit in memory.
template <typename System>
dla::expected<System> restored_jumps(const checkpoint& c) {
  // 67,108,864, an exclusive limit on each coordinate by itself, not on the distance from the
  // origin.
  constexpr std::int32_t kReach = 1 << 26;
  for (const cell& p : c.particles) {
    for (std::int32_t x : p) {
      // Two comparisons instead of an absolute value, which would overflow for the most negative
      // 32-bit integer.
      if (x >= kReach || x <= -kReach) {
        return dla::unexpected(
            dla::error("inconsistent engine state: a particle beyond any run's reach"));
      }
    }
  }
  return System::restore(state_of<typename System::point>(c));
}

}  // namespace

grow_run grow_run::start(const dla::run::parameters& p) {
  // visit_system passes a tag that carries only a type, so System is fixed at compile time in each
  // instantiation while every one returns the same grow_run.
  return engine::visit_system(p.kind, p.release, p.walk, [&](auto system) {
    using System = typename decltype(system)::type;
    return grow_run(p, engine::new_system<System>(p.seed, p.particles, p.stick), 0);
  });
}

dla::expected<grow_run> grow_run::resume(const checkpoint& c) {
  // The parameters come from a checkpoint here, so they are checked before they choose a system;
  // start leaves that check to its caller.
  if (auto ok = dla::run::check(c.params); !ok) return dla::unexpected(std::move(ok).error());
  return engine::visit_system(c.params.kind, c.params.release, c.params.walk,
                              [&](auto type) -> dla::expected<grow_run> {
                                using System = typename decltype(type)::type;
                                // Called on the spot so that both branches can initialise one
                                // variable. The branch not taken is discarded at compile time, as
                                // the two kinds of system are restored with different arguments.
                                auto system = [&] {
                                  if constexpr (engine::is_jump_system<System>) {
                                    return restored_jumps<System>(c);
                                  } else {
                                    return restored<System>(c);
                                  }
                                }();
                                if (!system) return dla::unexpected(std::move(system).error());
                                // The count goes on from the checkpoint's. The fast path starts
                                // out empty and is built by the first advance, from the restored
                                // particles.
                                return grow_run(c.params, std::move(system).value(), c.updates);
                              });
}

bool grow_run::running() const {
  return visit([](const auto& s) { return s.running(); });
}

std::uint64_t grow_run::particle_count() const {
  return visit([](const auto& s) { return std::uint64_t{s.particles().size()}; });
}

float grow_run::cluster_radius() const {
  return visit([](const auto& s) { return s.cluster_radius(); });
}

checkpoint grow_run::to_checkpoint(std::string toolkit_version, double elapsed_seconds) const {
  checkpoint c;
  c.params = params_;
  c.toolkit_version = std::move(toolkit_version);
  c.updates = updates_;
  c.elapsed_seconds = elapsed_seconds;
  visit([&](const auto& s) {
    // One snapshot supplies all the engine's fields, so the random state, walker and particles
    // belong to the same update. The fast path is not saved, since advance can set it up again.
    const auto state = s.snapshot();
    c.rng = state.rng;
    c.radii = state.radii;
    c.running = state.running;
    if (state.walker) c.walker = cell_of(*state.walker);
    c.particles.reserve(state.particles.size());
    // Joining order is kept, and resume hands the particles back to the engine in that order.
    for (const auto& p : state.particles) c.particles.push_back(cell_of(p));
  });
  return c;
}

std::vector<analysis::point> grow_run::points() const {
  std::vector<analysis::point> out;
  visit([&](const auto& s) {
    out.reserve(s.particles().size());
    for (const auto& p : s.particles()) {
      const cell c = cell_of(p);
      out.push_back({c[0], c[1], c[2]});
    }
  });
  return out;
}

}  // namespace dla::grow
