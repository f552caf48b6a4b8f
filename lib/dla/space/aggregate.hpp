// The one record of a stored or grown aggregate that every consumer shares
// (the estimators, the pictures, the readers): sites with 32-bit coordinates,
// the aggregate's particles in the order they joined, and the kind of space
// they lie in.
#pragma once

#include <cstdint>
#include <vector>

#include "dla/space/kind.hpp"

namespace dla::space {

// A lattice site; the coordinates past the kind's dimension are 0 (z on the
// square lattice).
struct site {
  std::int32_t x = 0, y = 0, z = 0;
  friend bool operator==(const site&, const site&) = default;
};

// An aggregate's particles in the order they joined (the first is the seed)
// and the kind of space they lie in.
struct aggregate {
  space::kind kind = space::kind::square;
  std::vector<site> points;
};

}  // namespace dla::space
