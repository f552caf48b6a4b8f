// Grid2D: a point of the square lattice as `tools` reads it from a stored
// aggregate and box counting uses it.
#pragma once

#include <cstdint>

namespace tools {

struct Grid2D {
  std::int32_t x = 0;
  std::int32_t y = 0;

  friend bool operator==(const Grid2D&, const Grid2D&) = default;
};

}  // namespace tools
