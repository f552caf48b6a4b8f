// One particle of clustra's aggregate: its lattice position as doubles holding
// integers (x, y, and z in three dimensions). The engine owns every particle
// and reads and writes `pos` directly.
#pragma once

#include <algorithm>

#include "clustra/config.hpp"

namespace clustra {

class Particle {
 public:
  // Copies the config::dim coordinates starting at `position`.
  explicit Particle(const double* position) { std::copy_n(position, config::dim, pos); }

  double pos[config::dim];
};

}  // namespace clustra
