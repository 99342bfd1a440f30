// The second thread (StartSecondThread) and the two threads' meeting point.
//
// A thread is started for one piece of work and joined when it is done: an
// entry's data large enough to be worth it, so a start or two per
// megabyte. Its stack is the C library's default, its block (the decoded
// pieces waiting to be written) from the C heap, past the test hooks; of
// both only what is touched is ever in memory. The meeting point is the kernel's futex on a 32-bit word,
// which sleeps only while the word still holds the value the caller saw,
// so a wake that comes first is never lost.
#include <linux/futex.h>
#include <pthread.h>
#include <sched.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cstdlib>

#include "platform/common/hooks.h"
#include "platform/winapi.h"

namespace {

// Work through fewer bytes than this is done faster than a thread starts
// and meets this one again.
constexpr DWORD SMALLEST_WORK = 64 * 1024;

struct SecondThread {
  pthread_t thread;
  bool running;
  void (*work)(void*);
  void* context;
  // The work's block, kept for the next thread.
  void* block;
  DWORD blockSize;
};
SecondThread second;

// 0 until asked, then 1 or 2: the processors this program may run on, as
// its affinity says (taskset -c 0 leaves one, whatever the machine has).
int processors;

bool MachineHasTwoProcessors() {
  if (processors == 0) {
    cpu_set_t set;
    CPU_ZERO(&set);
    processors = sched_getaffinity(0, sizeof set, &set) == 0 && CPU_COUNT(&set) >= 2 ? 2 : 1;
  }
  return processors == 2;
}

void* RunWork(void*) {
  second.work(second.context);
  return nullptr;
}

long Futex(const std::atomic<uint32_t>* word, int operation, uint32_t value) {
  static_assert(sizeof(std::atomic<uint32_t>) == sizeof(uint32_t), "a futex is a plain 32-bit word");
  return syscall(SYS_futex, reinterpret_cast<const uint32_t*>(word), operation, value, nullptr, nullptr, 0);
}

}  // namespace

BOOL StartSecondThread(void (*work)(void*), void* context, DWORD size, void** block, DWORD blockSize) {
  switch (hooks::SecondThread()) {
    case hooks::SecondThreadUse::Never:
      return FALSE;
    case hooks::SecondThreadUse::AsTheMachineAllows:
      if (size < SMALLEST_WORK || !MachineHasTwoProcessors()) return FALSE;
      break;
    case hooks::SecondThreadUse::ForAllWork:
      break;
  }
  if (second.running) return FALSE;
  if (second.blockSize < blockSize) {
    std::free(second.block);
    second.blockSize = 0;
    second.block = std::malloc(blockSize);
    if (!second.block) return FALSE;
    second.blockSize = blockSize;
  }
  *block = second.block;
  second.work = work;
  second.context = context;
  // A C library without threads (see glibc_versions.cpp), or none to be
  // had now: the caller does the work itself.
  if (pthread_create(&second.thread, nullptr, RunWork, nullptr) != 0) return FALSE;
  second.running = true;
  return TRUE;
}

void JoinSecondThread() {
  if (!second.running) return;
  pthread_join(second.thread, nullptr);
  second.running = false;
}

void WaitWhileEqual(const std::atomic<uint32_t>* word, uint32_t value) {
  Futex(word, FUTEX_WAIT_PRIVATE, value);
}

void WakeWaiter(const std::atomic<uint32_t>* word) { Futex(word, FUTEX_WAKE_PRIVATE, 1); }
