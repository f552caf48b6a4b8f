// Method names: the spellings users type and JSON prints, both ways.
#include <gtest/gtest.h>

#include "dla/analysis/types.hpp"

namespace {

using dla::analysis::method;

// Checks fixed spellings first, then sends every listed method to its name and back, and last
// tries near misses. These show that matching is exact: a capital letter, an underscore for the
// hyphen, a trailing space or a dropped hyphen each give no method.
TEST(MethodNames, RoundTripAndRefuseOthers) {
  EXPECT_EQ(dla::analysis::method_name(method::gyration), "gyration");
  EXPECT_EQ(dla::analysis::method_name(method::mass_radius), "mass-radius");
  EXPECT_EQ(dla::analysis::method_name(method::box_counting), "box-counting");
  EXPECT_EQ(dla::analysis::method_name(method::generalised), "dq");
  EXPECT_EQ(dla::analysis::method_name(method::lacunarity), "lacunarity");
  for (method m : dla::analysis::all_method_kinds()) {
    EXPECT_EQ(dla::analysis::method_from_name(dla::analysis::method_name(m)), m);
  }
  for (const char* bad : {"", "Gyration", "mass_radius", "box-counting ", "boxcounting"}) {
    EXPECT_FALSE(dla::analysis::method_from_name(bad).has_value()) << bad;
  }
}

}  // namespace
