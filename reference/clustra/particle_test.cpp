// Tests of clustra's Particle record: it copies the position it is made from.
#include "clustra/particle.hpp"

#include <gtest/gtest.h>

#include <cmath>

namespace clustra {
namespace {

TEST(Particle, HoldsItsOwnCopyOfThePosition) {
  double source[config::dim];
  for (int k = 0; k < config::dim; ++k) source[k] = -3.0 + k;
  source[0] = -0.0;
  Particle p(source);
  for (int k = 0; k < config::dim; ++k) source[k] = 100.0;
  EXPECT_TRUE(std::signbit(p.pos[0])) << "negative zero is copied as it is";
  for (int k = 1; k < config::dim; ++k) EXPECT_EQ(p.pos[k], -3.0 + k);
}

}  // namespace
}  // namespace clustra
