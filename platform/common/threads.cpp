// When a second thread starts (StartSecondThread), the same on every host.
//
// A thread is started for one piece of work and joined when it is done: an
// entry's data large enough to be worth it, or the entries of an archive
// large enough. Its block (the decoded pieces
// waiting to be written) comes from the C heap, past the test hooks, and is
// kept for the next thread; of it and of the thread's stack only what is
// touched is ever in memory.
#include <cstdlib>

#include "platform/common/hooks.h"
#include "platform/common/host.h"
#include "platform/winapi.h"

namespace {

// Work through fewer bytes than this gains nothing from a second thread:
// the writing side is a fifth to a third of an entry's work, and a thread's
// start, its meetings and its end cost about as much on entries of 128 KB to
// 2.5 MB of deflated data (measured: 1.0 to 1.5 times the time on one
// thread); on 64 MB it gained 13 %.
constexpr DWORD SMALLEST_WORK = 2 * 1024 * 1024;

struct SecondThread {
  bool running;
  void (*work)(void*);
  void* context;
  // The work's block, kept for the next thread.
  void* block;
  DWORD blockSize;
};
SecondThread second;

// 0 until asked: the processors this program may run on (taskset -c 0
// leaves one, whatever the machine has).
int processors;

void RunWork() { second.work(second.context); }

}  // namespace

BOOL SecondThreadWorthIt(DWORD size) {
  switch (hooks::SecondThread()) {
    case hooks::SecondThreadUse::Never:
      return FALSE;
    case hooks::SecondThreadUse::AsTheMachineAllows:
      if (size < SMALLEST_WORK) return FALSE;
      if (processors == 0) processors = host::ProcessorsAvailable();
      return processors >= 2;
    case hooks::SecondThreadUse::ForAllWork:
      break;
  }
  return TRUE;
}

BOOL StartSecondThread(void (*work)(void*), void* context, DWORD size, void** block, DWORD blockSize) {
  if (!SecondThreadWorthIt(size) || second.running) return FALSE;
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
  if (!host::StartThread(RunWork)) return FALSE;
  second.running = true;
  return TRUE;
}

void JoinSecondThread() {
  if (!second.running) return;
  host::JoinThread();
  second.running = false;
}
