// dla::expected holds either its value or its error, and moves both out whole.
#include "dla/error/expected.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

// Both returns rely on the implicit constructors of expected: 8 comes back as the value 4, 7 as
// the error with code 22.
dla::expected<int> half(int n) {
  if (n % 2 != 0) return dla::unexpected(dla::error("odd number", 22));
  return n / 2;
}

TEST(Expected, HoldsValueOrError) {
  auto ok = half(8);
  ASSERT_TRUE(ok);
  EXPECT_EQ(*ok, 4);

  auto bad = half(7);
  ASSERT_FALSE(bad.has_value());
  EXPECT_EQ(bad.error().message, "odd number");
  EXPECT_EQ(bad.error().os_code, 22);
}

TEST(Expected, MovesOnlyValuesAndVoid) {
  dla::expected<std::unique_ptr<std::string>> p = std::make_unique<std::string>("x");
  // Moving p selects the rvalue overload of value(); a unique_ptr cannot be copied out of the
  // lvalue one.
  std::unique_ptr<std::string> taken = std::move(p).value();
  EXPECT_EQ(*taken, "x");

  // Default construction is success for void: no error is stored.
  dla::expected<void> done;
  EXPECT_TRUE(done);
  dla::expected<void> failed = dla::unexpected(dla::error("no"));
  EXPECT_FALSE(failed);
  EXPECT_EQ(failed.error().message, "no");
}

}  // namespace
