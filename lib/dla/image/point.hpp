// The input of every picture: one lattice particle, in join order. It is the
// lattice's site record, shared with the estimators and the readers.
#pragma once

#include "dla/space/aggregate.hpp"

namespace dla::image {

// A lattice site. On the square lattice z is ignored (and written as 0).
using point = space::site;

}  // namespace dla::image
