// Method names: the three spellings users type and JSON prints, both ways.
#include <gtest/gtest.h>

#include "dla/analysis/types.hpp"

namespace {

using dla::analysis::method;

TEST(MethodNames, RoundTripAndRefuseOthers) {
  EXPECT_EQ(dla::analysis::method_name(method::gyration), "gyration");
  EXPECT_EQ(dla::analysis::method_name(method::mass_radius), "mass-radius");
  EXPECT_EQ(dla::analysis::method_name(method::box_counting), "box-counting");
  // Feeding method_name's own output back ties the two directions together, while the literals
  // above pin the spellings.
  for (method m : {method::gyration, method::mass_radius, method::box_counting}) {
    EXPECT_EQ(dla::analysis::method_from_name(dla::analysis::method_name(m)), m);
  }
  // Matching is exact, so a capital, an underscore, a trailing space or a missing hyphen gives
  // nullopt, as does empty text.
  for (const char* bad : {"", "Gyration", "mass_radius", "box-counting ", "boxcounting"}) {
    EXPECT_FALSE(dla::analysis::method_from_name(bad).has_value()) << bad;
  }
}

}  // namespace
