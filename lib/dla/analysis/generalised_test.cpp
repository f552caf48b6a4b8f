// Generalised dimensions on monofractals (every D_q the set's one dimension)
// and on a multifractal measure whose D_q are known in closed form.
#include "dla/analysis/generalised.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "dla/analysis/dimension.hpp"
#include "dla/analysis/test_shapes.hpp"
#include "dla/random/random_source.hpp"

namespace {

using namespace dla::analysis;
using namespace dla::analysis::testing;

TEST(Generalised, EveryOrderReadsAMonofractalsOneDimension) {
  const struct {
    const char* name;
    aggregate a;
    double dimension;
  } cases[] = {
      {"Sierpinski carpet", carpet(5), std::log(8.0) / std::log(3.0)},
      {"Vicsek fractal", vicsek(5), std::log(5.0) / std::log(3.0)},
      {"filled disk", round_solid(2, 100), 2},
      {"line", line(2, 2000), 1},
  };
  for (const auto& c : cases) {
    const auto all = estimate_generalised(c.a);
    ASSERT_EQ(all.size(), std::size(kGeneralisedOrders)) << c.name;
    const auto sandbox = estimate_sandbox(c.a);
    ASSERT_TRUE(sandbox) << c.name;
    for (std::size_t i = 0; i < all.size(); ++i) {
      const auto& e = all[i];
      ASSERT_TRUE(e) << c.name << ": " << e.error().message;
      EXPECT_EQ(e->which, method::generalised);
      EXPECT_EQ(e->q, kGeneralisedOrders[i]);
      // Held as the sandbox is (its radii are the same), and the orders
      // agree with one another more closely than with theory.
      EXPECT_NEAR(e->dimension, c.dimension, 0.1) << c.name << " q = " << e->q;
      EXPECT_NEAR(e->dimension, all[2]->dimension, 0.05) << c.name << " q = " << e->q;
      EXPECT_LE(e->ci95_low, e->dimension);
      EXPECT_GE(e->ci95_high, e->dimension);
    }
    // q = 2 is the sandbox's own mean mass.
    EXPECT_NEAR(all[2]->dimension, sandbox->dimension, 1e-9) << c.name;
  }
}

// A binomial cascade on a line of 2^12 cells: each halving sends a share p of
// the mass to the left half. Points drawn from it (a chaos game) have
// D_q = log2(p^q + (1 − p)^q) / (1 − q), D_1 = −p log2 p − (1 − p) log2 (1 − p):
// 0.811, 0.678 and 0.596 for q = 1, 2, 3 at p = 1/4. (D_0 = 1, the line, is
// left out: 20,000 points leave the cascade's thinnest parts empty, and it
// reads 0.02 to 0.06 low.)
TEST(Generalised, ABinomialCascadeReadsItsKnownSpectrum) {
  const double p = 0.25;
  const int levels = 12;
  auto source = dla::random::RandomSource::seeded(3);
  real_points cascade{dla::space::kind::continuum_2d, {}};
  for (int i = 0; i < 20000; ++i) {
    double x = 0;
    for (int k = levels - 1; k >= 0; --k) {
      if (static_cast<double>(source.next64() >> 11) * 0x1p-53 >= p) x += std::ldexp(1.0, k);
    }
    cascade.p.push_back({x, 0, 0});
  }
  const auto theory = [&](double q) {
    if (q == 1) return -(p * std::log2(p) + (1 - p) * std::log2(1 - p));
    return std::log2(std::pow(p, q) + std::pow(1 - p, q)) / (1 - q);
  };
  const double orders[] = {1, 2, 3};
  const auto all = estimate_generalised(cascade, orders);
  double previous = 2;
  for (const auto& e : all) {
    ASSERT_TRUE(e) << e.error().message;
    EXPECT_NEAR(e->dimension, theory(e->q), 0.04) << "q = " << e->q;
    EXPECT_LT(e->dimension, previous) << "q = " << e->q;
    previous = e->dimension;
    EXPECT_GT(e->sampling_error, 0);
  }
}

TEST(Generalised, EachOrderSaysWhyItCouldNotBeHad) {
  const double orders[] = {0, 2};
  const auto tiny = estimate_generalised(line(2, 5), orders);
  ASSERT_EQ(tiny.size(), 2u);
  for (const auto& e : tiny) {
    ASSERT_FALSE(e);
    EXPECT_EQ(e.error().message.rfind("dq: ", 0), 0u) << e.error().message;
  }
}

}  // namespace
