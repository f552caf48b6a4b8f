// grow_run: one aggregate growing with the engine of `model`, on the lattice
// and with the release rule its parameters name, advanced in chunks of
// updates so that a caller can report progress, write checkpoints and stop at
// a signal between chunks. A run converts to and from its checkpoint; a
// restored run continues exactly as the one that was never stopped.
#pragma once

#include <cstdint>
#include <string>
#include <type_traits>
#include <variant>
#include <vector>

#include "dla/analysis/types.hpp"
#include "dla/engine/run.hpp"
#include "dla/error/expected.hpp"
#include "dla/grow/checkpoint.hpp"
#include "dla/run/parameters.hpp"

namespace dla::grow {

class grow_run {
 public:
  // The system for these (checked) parameters' kind, release rule and walk
  // (engine/systems.hpp): the square lattice's system of `model`, the cubic
  // lattice's with the octant release or the all-round one, or with the jump
  // walk the jump_system of the lattice.
  static grow_run start(const dla::run::parameters& p);

  // The run a checkpoint was taken of. Refuses engine states no run reaches.
  static dla::expected<grow_run> resume(const checkpoint& c);

  // Up to `updates` more updates, fewer when the run ends first. Returns
  // whether the run goes on.
  // The updates go through the engine's fast path, which makes exactly the
  // updates `update` would; it is set up on the first call (and after a
  // resume), recording the particles already there.
  bool advance(std::uint64_t updates) {
    return std::visit(
        [&](auto& system) {
          using System = std::decay_t<decltype(system)>;
          if constexpr (engine::fast_walkable<System>) {
            if (!std::holds_alternative<engine::fast_walk<System>>(walk_)) {
              walk_.template emplace<engine::fast_walk<System>>(system);
            }
            updates_ += std::get<engine::fast_walk<System>>(walk_).advance(system, updates);
          } else if constexpr (engine::is_jump_system<System>) {
            // A jump or a step near the aggregate costs 30–100 times a
            // free step of the fast path: chunks as short in time.
            updates_ += system.advance(updates / 64 + 1);
          } else {
            std::uint64_t n = 0;
            for (; n < updates && system.running(); ++n) system.update();
            updates_ += n;
          }
          return system.running();
        },
        system_);
  }

  const dla::run::parameters& params() const { return params_; }
  bool running() const;
  std::uint64_t updates() const { return updates_; }
  std::uint64_t particle_count() const;
  float cluster_radius() const;

  // The checkpoint of the run as it stands, with the toolkit version that
  // writes it and the elapsed time so far.
  checkpoint to_checkpoint(std::string toolkit_version, double elapsed_seconds) const;

  // The particles in joining order as the analysis and image libraries take
  // them (z = 0 on the square lattice).
  std::vector<analysis::point> points() const;

  // The engine system itself, for writers that take its own point type.
  template <typename F>
  decltype(auto) visit(F&& f) const {
    return std::visit(std::forward<F>(f), system_);
  }

 private:
  using system_variant = engine::any_system;
  grow_run(dla::run::parameters p, system_variant system, std::uint64_t updates)
      : params_(p), system_(std::move(system)), updates_(updates) {}

  // The fast path of the system in system_ (its distance map), once made:
  // nothing, or the fast_walk of one of the systems.
  // A system's fast path, or for one without (the jump walk) a placeholder
  // of its own.
  template <typename System>
  struct no_fast_walk {};
  template <typename System>
  using walk_of = std::conditional_t<engine::fast_walkable<System>, engine::fast_walk<System>,
                                     no_fast_walk<System>>;
  template <typename Variant>
  struct walks_of;
  template <typename... Systems>
  struct walks_of<std::variant<Systems...>> {
    using type = std::variant<std::monostate, walk_of<Systems>...>;
  };
  using walk_variant = typename walks_of<system_variant>::type;

  dla::run::parameters params_;
  system_variant system_;
  walk_variant walk_;
  std::uint64_t updates_ = 0;
};

}  // namespace dla::grow
