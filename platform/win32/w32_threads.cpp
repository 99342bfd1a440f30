// Threads and events over kernel32.
#include <windows.h>

#include "platform/win32/w32.h"

namespace w32 {

namespace {

// The routine and its argument handed from StartThread to the new thread.
struct Start {
  void (*run)(void*);
  void* argument;
};
// One thread is started at a time (platform/common/threads.cpp).
Start start;

// The new thread reads start only once it runs, so start must keep these values until then.
DWORD WINAPI RunThread(LPVOID) {
  start.run(start.argument);
  return 0;
}

}  // namespace

int ProcessorsAvailable() {
  DWORD_PTR process = 0, system = 0;
  if (!GetProcessAffinityMask(GetCurrentProcess(), &process, &system)) return 1;
  int n = 0;
  // Each step clears the lowest set bit, so the loop counts the processors the process may use:
  // mask 1011 gives 3.
  for (; process != 0; process &= process - 1) n++;
  return n;
}

void* StartThread(void (*run)(void*), void* argument) {
  start = {run, argument};
  return CreateThread(nullptr, 0, RunThread, nullptr, 0, nullptr);
}

void JoinThread(void* thread) {
  WaitForSingleObject(static_cast<HANDLE>(thread), INFINITE);
  // The handle is closed here, so it must not be used after the join.
  CloseHandle(static_cast<HANDLE>(thread));
}

unsigned long CurrentThreadId() { return GetCurrentThreadId(); }

// An auto-reset event that starts unsignalled: each signal releases one wait and resets itself.
void* NewEvent() { return CreateEventW(nullptr, FALSE, FALSE, nullptr); }

void WaitForEvent(void* event) { WaitForSingleObject(static_cast<HANDLE>(event), INFINITE); }

void SignalEvent(void* event) { SetEvent(static_cast<HANDLE>(event)); }

}  // namespace w32
