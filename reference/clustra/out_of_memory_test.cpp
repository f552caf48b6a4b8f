// Tests of clustra's out-of-memory report: every throwing form of `new`, a
// container's growth, a grid whose directory cannot be mapped and a direct
// report end the process with the one line and status 1; the non-throwing
// forms hand back null.
#include "clustra/out_of_memory.hpp"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <new>
#include <string>
#include <vector>

#include "clustra/paged_occupancy_grid.hpp"

namespace clustra {
namespace {

// Far beyond any address space: every allocator refuses it.
constexpr std::size_t huge = std::size_t{1} << 62;

// The start of standard error before the report: nothing, but under
// AddressSanitizer its allocator's warning about the refusal may come first.
#if defined(__SANITIZE_ADDRESS__)
const std::string start =
    "^(==[0-9]+==WARNING: AddressSanitizer failed to allocate 0x[0-9a-f]+ bytes\n)?";
#else
const std::string start = "^";
#endif
const std::string hugeReport = start + "memory allocation of 4611686018427387904 bytes failed\n$";

struct FailureCase {
  std::string what;
  std::function<void()> allocate;
  std::string report;
};

TEST(OutOfMemoryDeathTest, RefusedAllocationsEndWithTheReportAndStatus1) {
  const std::vector<FailureCase> cases = {
      {"operator new", [] { ::operator delete(::operator new(huge)); }, hugeReport},
      {"operator new[]", [] { ::operator delete[](::operator new[](huge)); }, hugeReport},
      {"aligned operator new",
       [] {
         ::operator delete (::operator new (huge, std::align_val_t{64}), std::align_val_t{64});
       },
       hugeReport},
      {"a vector's growth",
       [] {
         std::vector<std::uint64_t> v;
         v.reserve(huge / 8);
       },
       hugeReport},
      // 2^62 cells need a 2^53-byte directory.
      {"a paged grid's directory", [] { PagedOccupancyGrid grid(huge); },
       start + "memory allocation of 9007199254740992 bytes failed\n$"},
      {"a direct report", [] { outOfMemory(32768); },
       start + "memory allocation of 32768 bytes failed\n$"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EXIT(c.allocate(), testing::ExitedWithCode(1), c.report);
  }
}

TEST(OutOfMemory, NonThrowingFormsReturnNull) {
  EXPECT_EQ(::operator new(huge, std::nothrow), nullptr);
  EXPECT_EQ(::operator new[](huge, std::nothrow), nullptr);
  EXPECT_EQ(::operator new (huge, std::align_val_t{64}, std::nothrow), nullptr);
}

}  // namespace
}  // namespace clustra
