/*
 * Checks the Local and Global memory calls: blocks asked for with a zero-init flag start zeroed,
 * every live block is counted by LiveBlocks, and freeing a handle that was already freed returns
 * it instead of freeing it again. GlobalHandle maps a locked address back to its handle. A test
 * hook makes a chosen run of allocations fail, counting Local and Global calls together.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "platform/test_hooks.h"
#include "platform/winapi.h"

namespace {

bool AllZero(const void* block, size_t size) {
  const auto* p = static_cast<const unsigned char*>(block);
  // Scans byte by byte and stops at the first non-zero byte.
  for (size_t i = 0; i < size; i++) {
    if (p[i] != 0) return false;
  }
  return true;
}

TEST(Memory, LocalBlocksAreZeroFilledWhenAskedAndCounted) {
  int before = platform_test::LiveBlocks();
  HLOCAL block = LocalAlloc(LMEM_ZEROINIT, 32776);
  ASSERT_NE(block, nullptr);
  EXPECT_TRUE(AllZero(block, 32776));
  std::memset(block, 0xAB, 32776);
  EXPECT_EQ(platform_test::LiveBlocks(), before + 1);
  EXPECT_EQ(LocalFree(block), nullptr);
  EXPECT_EQ(platform_test::LiveBlocks(), before);
  // A block that is no longer ours is refused, not freed twice.
  EXPECT_EQ(LocalFree(block), block);
}

TEST(Memory, GlobalBlockLockHandleUnlockFree) {
  int before = platform_test::LiveBlocks();
  HGLOBAL handle = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, 1024);
  ASSERT_NE(handle, nullptr);
  void* address = GlobalLock(handle);
  ASSERT_NE(address, nullptr);
  EXPECT_TRUE(AllZero(address, 1024));
  EXPECT_EQ(reinterpret_cast<uintptr_t>(address) % alignof(std::max_align_t), 0u);
  EXPECT_EQ(GlobalHandle(address), handle);
  int local = 0;
  EXPECT_EQ(GlobalHandle(&local), nullptr);
  // One lock followed by one unlock brings the count to zero, and the call then returns FALSE.
  EXPECT_FALSE(GlobalUnlock(handle));  // no longer locked
  EXPECT_EQ(GlobalFree(handle), nullptr);
  EXPECT_EQ(GlobalLock(handle), nullptr);
  // The freed handle is refused and returned as it was.
  EXPECT_EQ(GlobalFree(handle), handle);
  EXPECT_EQ(platform_test::LiveBlocks(), before);
}

TEST(Memory, FailureHookSkipsThenFailsThenRecovers) {
  // The first 2 allocations succeed and the next 2 fail, after which allocations succeed again; a,
  // b, c, d and e follow that pattern.
  platform_test::FailAllocations(2, 2);
  HLOCAL a = LocalAlloc(LMEM_FIXED, 10);
  HGLOBAL b = GlobalAlloc(GMEM_FIXED, 10);
  HLOCAL c = LocalAlloc(LMEM_FIXED, 10);
  HGLOBAL d = GlobalAlloc(GMEM_FIXED, 10);
  HLOCAL e = LocalAlloc(LMEM_FIXED, 10);
  EXPECT_NE(a, nullptr);
  EXPECT_NE(b, nullptr);
  EXPECT_EQ(c, nullptr);
  EXPECT_EQ(d, nullptr);
  EXPECT_NE(e, nullptr);
  EXPECT_EQ(platform_test::AllocationCount(), 5);
  // Turning the hook off also resets the count to zero.
  platform_test::FailAllocations(-1, 0);
  EXPECT_EQ(platform_test::AllocationCount(), 0);
  LocalFree(a);
  GlobalFree(b);
  LocalFree(e);
}

}  // namespace
