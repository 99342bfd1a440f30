// Local and global memory on the C heap.
//
// A local block is fixed: its handle is its address. A global block has a
// handle of its own (the address of a small header in front of the data),
// so that GlobalHandle can find it again from the address GlobalLock gave.
// Every live global block is remembered, so that a stray or repeated free or
// lock of a handle fails instead of corrupting the heap. A test build is told
// of every block (hooks.h), to count what is left and to refuse a stray
// local free as well.
#include <cstdlib>
#include <cstring>
#include <new>
#include <set>

#include "platform/common/hooks.h"
#include "platform/winapi.h"

namespace {

// In front of a global block's data; its size keeps the data aligned for
// any type.
struct alignas(alignof(std::max_align_t)) GlobalHeader {
  int lockCount;
};

// The live global blocks, so that a handle or address that is not one (or
// no longer one) is refused instead of read. Never destroyed: blocks may
// still be freed at exit, after static destructors have run.
std::set<void*>& LiveGlobal() {
  static auto* blocks = new std::set<void*>();
  return *blocks;
}

// malloc(0) may give a null pointer, which would read as a failure.
void* HeapBlock(size_t bytes, bool zero) {
  if (bytes == 0) bytes = 1;
  return zero ? std::calloc(1, bytes) : std::malloc(bytes);
}

// The set itself allocates; a full heap there means the block is refused.
bool Remember(std::set<void*>& set, void* block) {
  try {
    set.insert(block);
    return true;
  } catch (const std::bad_alloc&) {
    return false;
  }
}

}  // namespace

HLOCAL LocalAlloc(UINT flags, UINT bytes) {
  if (hooks::RefuseAllocation()) return nullptr;
  void* block = HeapBlock(bytes, (flags & LMEM_ZEROINIT) != 0);
  if (block) hooks::BlockMade(block);
  return block;
}

HLOCAL LocalFree(HLOCAL block) {
  if (!block) return nullptr;
  if (!hooks::BlockFreed(block)) return block;
  std::free(block);
  return nullptr;
}

HGLOBAL GlobalAlloc(UINT flags, DWORD bytes) {
  if (hooks::RefuseAllocation()) return nullptr;
  // Wraps round only where size_t is no wider than DWORD.
  size_t total = sizeof(GlobalHeader) + size_t{bytes};
  if (total < bytes) return nullptr;
  void* block = HeapBlock(total, (flags & GMEM_ZEROINIT) != 0);
  if (!block) return nullptr;
  if (!Remember(LiveGlobal(), block)) {
    std::free(block);
    return nullptr;
  }
  static_cast<GlobalHeader*>(block)->lockCount = 0;
  hooks::BlockMade(block);
  return static_cast<HGLOBAL>(block);
}

void* GlobalLock(HGLOBAL handle) {
  if (!handle || LiveGlobal().count(handle) == 0) return nullptr;
  auto* header = reinterpret_cast<GlobalHeader*>(handle);
  header->lockCount++;
  return header + 1;
}

// Like the platform's: TRUE while the block is still locked.
BOOL GlobalUnlock(HGLOBAL handle) {
  if (!handle || LiveGlobal().count(handle) == 0) return FALSE;
  auto* header = reinterpret_cast<GlobalHeader*>(handle);
  if (header->lockCount > 0) header->lockCount--;
  return header->lockCount > 0;
}

HGLOBAL GlobalHandle(const void* address) {
  if (!address) return nullptr;
  // Only the arithmetic on an address we handed out is done: a foreign one
  // is looked up, never dereferenced.
  auto candidate = reinterpret_cast<uintptr_t>(address) - sizeof(GlobalHeader);
  void* header = reinterpret_cast<void*>(candidate);
  if (LiveGlobal().count(header) == 0) return nullptr;
  return static_cast<HGLOBAL>(header);
}

HGLOBAL GlobalFree(HGLOBAL handle) {
  if (!handle) return nullptr;
  if (LiveGlobal().erase(handle) == 0) return handle;
  hooks::BlockFreed(handle);
  std::free(handle);
  return nullptr;
}
