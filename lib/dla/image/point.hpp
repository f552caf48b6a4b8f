// The input of every picture: one lattice particle, in join order.
#pragma once

#include <cstdint>

namespace dla::image {

// A lattice site. On the square lattice z is ignored (and written as 0).
struct point {
  std::int32_t x = 0, y = 0, z = 0;
};

}  // namespace dla::image
