// The one record of a stored or grown aggregate that every consumer shares
// (the estimators, the pictures, the readers): lattice sites with 32-bit
// coordinates and the aggregate's particles in the order they joined.
#pragma once

#include <cstdint>
#include <vector>

namespace dla::lattice {

// A lattice site; z = 0 on the square lattice.
struct site {
  std::int32_t x = 0, y = 0, z = 0;
  friend bool operator==(const site&, const site&) = default;
};

// An aggregate's particles in the order they joined (the first is the seed)
// and its lattice dimension: 2 (square) or 3 (cubic).
struct aggregate {
  int dim = 2;
  std::vector<site> points;
};

}  // namespace dla::lattice
