// `dla grow --space continuum`: the off-lattice run from its arguments (or
// its checkpoint) to its folder, with the progress line, checkpoints, the
// stop at SIGINT/SIGTERM and the summary, as for the lattices.
//
// Files of DIR: positions.csv (x,y or x,y,z, reals in shortest round-trip
// form, join order, the seed or the start particles first), dimension.json
// and dimension.png (the gyration estimate; the lattice methods are listed
// as skipped), run.json (space "continuum"), and the checkpoint while the run
// is stopped or under way.
#pragma once

#include <string_view>

#include "dla/context.hpp"
#include "dla/error/expected.hpp"
#include "dla/grow/continuum_run.hpp"
#include "dla/grow_command.hpp"

namespace dla::app {

// Whether the checkpoint file's first bytes are an off-lattice run's.
bool is_continuum_checkpoint(std::string_view first_bytes);

// The parameters of an off-lattice run of `g` (all but --start), checked as
// `dla grow --space continuum` checks them: its usage error when refused.
dla::expected<grow::continuum_parameters> continuum_parameters_of(const Grow& g);

// The run of `g` (its space continuum, or its --resume folder holding an
// off-lattice checkpoint).
status run_continuum_grow(const Grow& g, const context& io);

}  // namespace dla::app
