// Tests of local_random_walker: one direction draw per step.
#include "dla/engine/walker.hpp"

#include <gtest/gtest.h>

#include <vector>

#include "dla/lattice/nd_point.hpp"
#include "dla/lattice/square_point.hpp"
#include "dla/random/random_source.hpp"

namespace dla::engine {
namespace {

using lattice::nd_point;
using lattice::square_point;
using random::RandomSource;

// One uniform_int over the direction count per step: 4 values on the square
// lattice, 6 on the cubic one; the step is that neighbour.
TEST(LocalRandomWalkerTest, OneDirectionDrawPerStep) {
  const local_random_walker walker;
  {
    RandomSource source = RandomSource::seeded(0);
    RandomSource reference = RandomSource::seeded(0);
    square_point p{-9, 3};
    for (int n = 0; n < 12; ++n) {
      const square_point next = walker.step(p, source);
      EXPECT_EQ(next, p.neighbour(reference.uniform_int(0, 4)));
      for (int k = 0; k < 4; ++k) ASSERT_EQ(source.state(k), reference.state(k));
      p = next;
    }
  }
  {
    RandomSource source = RandomSource::seeded(0);
    // Seed 0's first draws over six values are 2, 2, 5.
    nd_point<3> p = nd_point<3>::origin();
    p = walker.step(p, source);
    p = walker.step(p, source);
    p = walker.step(p, source);
    EXPECT_EQ(p, (nd_point<3>{{0, 2, -1}}));
  }
}

}  // namespace
}  // namespace dla::engine
