// local_random_walker: the walk rule of both lattices. A walker moves to one of
// its neighbours, chosen by one uniform integer draw over the directions.
#pragma once

#include <cstdint>

namespace dla::engine {

struct local_random_walker {
  template <typename P, typename R>
  P step(const P& from, R& rng) const {
    return from.neighbour(rng.uniform_int(0, P::direction_count));
  }
};

}  // namespace dla::engine
