// What every estimator does with input it cannot measure: a plain reason,
// never a number, for unmeasurable aggregates and for aggregates too small
// for a method's admissible scales.
#include "dla/analysis/dimension.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>

namespace {

using namespace dla::analysis;

using estimator = std::function<dla::expected<estimate>(const aggregate&)>;

const std::pair<const char*, estimator> kMethods[] = {
    {"gyration", [](const aggregate& a) { return estimate_gyration(a); }},
    {"mass-radius", [](const aggregate& a) { return estimate_mass_radius(a); }},
    {"mass-radius about the centre",
     [](const aggregate& a) { return estimate_mass_radius(a, {}, about::centre_of_mass); }},
    {"box-counting", [](const aggregate& a) { return estimate_box_counting(a); }},
};

aggregate row_of(int n) {
  aggregate a{dla::space::kind::square, {}};
  for (int i = 0; i < n; ++i) a.points.push_back({i, 0});
  return a;
}

TEST(Estimators, RefuseWhatHasNoDimension) {
  const struct {
    const char* name;
    aggregate a;
    const char* says;
  } cases[] = {
      {"empty", {dla::space::kind::square, {}}, "no particles"},
      {"one particle", {dla::space::kind::cubic, {{7, 7, 7}}}, "only one particle"},
      {"all in one cell", {dla::space::kind::square, {{3, 4}, {3, 4}, {3, 4}, {3, 4}}}, "one cell"},
      // Measurable but too small for any method's admissible scales.
      {"three in a row", row_of(3), "too few points"},
      {"five in a row", row_of(5), "too few points"},
  };
  for (const auto& c : cases) {
    for (const auto& [name, run] : kMethods) {
      const auto e = run(c.a);
      ASSERT_FALSE(e) << name << " on " << c.name << " gave D = " << e->dimension;
      EXPECT_NE(e.error().message.find(c.says), std::string::npos)
          << name << " on " << c.name << ": " << e.error().message;
    }
  }
}

TEST(Estimators, NameTheMethodThatHadTooFewPoints) {
  // Twenty in a row seeded in the middle: box sides 2..5 fit, but the radius
  // 10 leaves mass-radius only r = 3.2 and 4.0 below R/2.
  aggregate a = row_of(20);
  std::rotate(a.points.begin(), a.points.begin() + 10, a.points.begin() + 11);
  ASSERT_TRUE(estimate_box_counting(a));
  const auto m = estimate_mass_radius(a);
  ASSERT_FALSE(m);
  EXPECT_EQ(m.error().message.rfind("mass-radius: too few points", 0), 0u) << m.error().message;
}

}  // namespace
