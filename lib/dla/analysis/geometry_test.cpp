// Centre, radius and the check that refuses what no dimension can be had
// from.
#include "dla/analysis/geometry.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>

namespace {

using namespace dla::analysis;

TEST(Geometry, CentreAndRadiusAboutTheSeed) {
  const aggregate a{dla::space::kind::square, {{1, 1}, {4, 5}, {1, 3}, {-2, 3}}};
  const centre c = centre_of_mass(a);
  EXPECT_DOUBLE_EQ(c.x, 1);
  EXPECT_DOUBLE_EQ(c.y, 3);
  EXPECT_DOUBLE_EQ(radius(a), 5);  // (4, 5) is 3-4-5 from the seed
  EXPECT_DOUBLE_EQ(radius_about(a, c), std::sqrt(13.0));

  // Far from the origin the centre stays exact.
  const std::int32_t far = 2147483000;
  const aggregate b{dla::space::kind::cubic,
                    {{far, -far, far}, {far - 2, -far, far}, {far - 1, -far, far - 3}}};
  const centre d = centre_of_mass(b);
  EXPECT_DOUBLE_EQ(d.x, far - 1.0);
  EXPECT_DOUBLE_EQ(d.z, far - 1.0);
}

struct refusal {
  const char* name;
  aggregate a;
  const char* says;  // empty when the aggregate is measurable
};

TEST(Geometry, CheckMeasurableRefusesWhatHasNoDimension) {
  const refusal cases[] = {
      {"empty", {dla::space::kind::square, {}}, "no particles"},
      {"one particle", {dla::space::kind::square, {{5, 5}}}, "only one particle"},
      {"one cell", {dla::space::kind::cubic, {{1, 2, 3}, {1, 2, 3}, {1, 2, 3}}}, "one cell"},
      {"z on the square lattice",
       {dla::space::kind::square, {{0, 0, 0}, {1, 0, 1}}},
       "z coordinate"},
      {"two cells", {dla::space::kind::square, {{0, 0}, {0, 0}, {1, 0}}}, ""},
  };
  for (const refusal& c : cases) {
    const auto ok = check_measurable(c.a);
    if (*c.says == '\0') {
      EXPECT_TRUE(ok) << c.name;
    } else {
      ASSERT_FALSE(ok) << c.name;
      EXPECT_NE(ok.error().message.find(c.says), std::string::npos) << c.name;
    }
  }
}

}  // namespace
