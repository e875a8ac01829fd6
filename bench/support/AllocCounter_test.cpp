// Every form of operator new counts once, and aligned blocks keep their alignment.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <new>

#include "AllocCounter.h"

// Under AddressSanitizer a request too large to serve must fail as the form says, not stop the run.
extern "C" const char *__asan_default_options() {
  return "allocator_may_return_null=1";
}

namespace {

// Blocks pass through here so that the compiler cannot drop a new/delete pair.
template <class T> T *Kept(T *p) {
  static void *volatile sink;
  sink = p;
  return static_cast<T *>(sink);
}

struct alignas(64) Wide {
  char bytes[100];
};

TEST(AllocCounter, EveryFormOfNewCountsOnce) {
  const std::pair<const char *, std::function<void()>> forms[] = {
      {"plain", [] { delete Kept(new int(1)); }},
      {"array", [] { delete[] Kept(new int[3]); }},
      {"nothrow", [] { delete Kept(new (std::nothrow) int(1)); }},
      {"nothrow array", [] { delete[] Kept(new (std::nothrow) int[3]); }},
      {"aligned", [] { delete Kept(new Wide); }},
      {"aligned array", [] { delete[] Kept(new Wide[3]); }},
      {"aligned nothrow", [] { delete Kept(new (std::nothrow) Wide); }},
      {"aligned nothrow array", [] { delete[] Kept(new (std::nothrow) Wide[3]); }},
      {"zero bytes", [] { delete[] Kept(new char[0]); }},
  };
  for (const auto &[name, allocate] : forms) {
    const zr::bench::AllocationScope scope;
    allocate();
    EXPECT_EQ(scope.Made(), 1) << name;
  }
}

TEST(AllocCounter, AlignedBlocksAreAligned) {
  for (int n : {1, 3, 7}) {
    Wide *block = Kept(new Wide[static_cast<std::size_t>(n)]);
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(block) % alignof(Wide), 0u) << n;
    delete[] block;
  }
  void *odd = ::operator new (5, std::align_val_t{256});
  EXPECT_EQ(reinterpret_cast<std::uintptr_t>(odd) % 256, 0u);
  ::operator delete (odd, std::align_val_t{256});
}

TEST(AllocCounter, HugeRequestsFailAsTheFormSays) {
  const std::size_t huge = static_cast<std::size_t>(-1) / 2;
  EXPECT_THROW((void)::operator new(huge), std::bad_alloc);
  EXPECT_THROW((void)::operator new (huge, std::align_val_t{64}), std::bad_alloc);
  EXPECT_EQ(::operator new(huge, std::nothrow), nullptr);
  EXPECT_EQ(::operator new (huge, std::align_val_t{64}, std::nothrow), nullptr);
}

} // namespace
