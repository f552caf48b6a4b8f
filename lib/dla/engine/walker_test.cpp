// Tests of LocalRandomWalker: one direction draw per step.
#include "model/system/walker.hpp"

#include <gtest/gtest.h>

#include <vector>

#include "model/random_source.hpp"
#include "model/system/grid.hpp"
#include "model/system/nd.hpp"

namespace model {
namespace {

// One uniform_int over the direction count per step: 4 values on the square
// lattice, 6 on the cubic one; the step is that neighbour.
TEST(LocalRandomWalkerTest, OneDirectionDrawPerStep) {
  const LocalRandomWalker walker;
  {
    RandomSource source = RandomSource::seeded(0);
    RandomSource reference = RandomSource::seeded(0);
    Position p{-9, 3};
    for (int n = 0; n < 12; ++n) {
      const Position next = walker.step(p, source);
      EXPECT_EQ(next, p.neighbour(reference.uniform_int(0, 4)));
      for (int k = 0; k < 4; ++k) ASSERT_EQ(source.state(k), reference.state(k));
      p = next;
    }
  }
  {
    RandomSource source = RandomSource::seeded(0);
    // Seed 0's first draws over six values are 2, 2, 5.
    NDPosition<3> p = NDPosition<3>::origin();
    p = walker.step(p, source);
    p = walker.step(p, source);
    p = walker.step(p, source);
    EXPECT_EQ(p, (NDPosition<3>{{0, 2, -1}}));
  }
}

}  // namespace
}  // namespace model
