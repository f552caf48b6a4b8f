// Tests of the out-of-memory report: every throwing form of `new`, a
// container's growth and a direct report end the process with the one line
// and the status set; the non-throwing forms hand back null.
#include "dla/memory/allocation_failure.hpp"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <new>
#include <string>
#include <vector>

namespace {

// Far beyond any address space: every allocator refuses it.
constexpr std::size_t kHuge = std::size_t{1} << 62;

// The start of standard error before the report: nothing, but under
// AddressSanitizer its allocator's warning about the refusal may come first.
#if defined(__SANITIZE_ADDRESS__)
const std::string kStart =
    "^(==[0-9]+==WARNING: AddressSanitizer failed to allocate 0x[0-9a-f]+ bytes\n)?";
#else
const std::string kStart = "^";
#endif
const std::string kHugeReport = kStart + "memory allocation of 4611686018427387904 bytes failed\n$";

struct FailureCase {
  std::string what;
  std::function<void()> allocate;
  std::string report;
};

TEST(AllocationFailureDeathTest, RefusedAllocationsEndWithTheReportAndTheStatus) {
  const std::vector<FailureCase> cases = {
      {"operator new", [] { ::operator delete(::operator new(kHuge)); }, kHugeReport},
      {"operator new[]", [] { ::operator delete[](::operator new[](kHuge)); }, kHugeReport},
      {"aligned operator new",
       [] {
         ::operator delete (::operator new (kHuge, std::align_val_t{64}), std::align_val_t{64});
       },
       kHugeReport},
      {"aligned operator new[]",
       [] {
         ::operator delete[](::operator new[](kHuge, std::align_val_t{4096}),
                             std::align_val_t{4096});
       },
       kHugeReport},
      {"a vector's growth",
       [] {
         std::vector<std::uint64_t> v;
         v.reserve(kHuge / 8);
       },
       kHugeReport},
      {"a direct report", [] { dla::memory::allocation_failed(32768); },
       kStart + "memory allocation of 32768 bytes failed\n$"},
  };
  for (const int status : {101, 1}) {
    for (const auto& c : cases) {
      SCOPED_TRACE(c.what + ", status " + std::to_string(status));
      EXPECT_EXIT(
          {
            dla::memory::set_failure_status(status);
            c.allocate();
          },
          testing::ExitedWithCode(status), c.report);
    }
  }
}

TEST(AllocationFailure, NonThrowingFormsReturnNull) {
  EXPECT_EQ(::operator new(kHuge, std::nothrow), nullptr);
  EXPECT_EQ(::operator new[](kHuge, std::nothrow), nullptr);
  EXPECT_EQ(::operator new (kHuge, std::align_val_t{64}, std::nothrow), nullptr);
  EXPECT_EQ(::operator new[](kHuge, std::align_val_t{64}, std::nothrow), nullptr);
}

TEST(AllocationFailure, ServedAllocationsAreUsableAndAligned) {
  // Zero bytes still give distinct pointers.
  void* a = ::operator new(0);
  void* b = ::operator new(0);
  EXPECT_NE(a, b);
  ::operator delete(a);
  ::operator delete(b);
  for (const std::size_t alignment : {16u, 64u, 4096u}) {
    void* p = ::operator new (100, std::align_val_t{alignment});
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(p) % alignment, 0u) << alignment;
    static_cast<char*>(p)[99] = 1;
    ::operator delete (p, std::align_val_t{alignment});
  }
}

}  // namespace
