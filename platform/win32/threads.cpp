// The second thread on the Win32 host, and the two threads' meeting point.
//
// Windows before 8 has no wait on a word's value, so each of the two
// threads sleeps on an event of its own: a wake signals the other thread's
// event, and a wake that comes before the wait is kept by the event, so
// none is lost. A wait may end early (a signal kept from before); the
// caller looks at the word again.
#include "platform/common/host.h"
#include "platform/win32/w32.h"
#include "platform/winapi.h"

namespace {

void* thread;
void (*threadRun)();
// The thread that starts the second one: the program's own.
unsigned long ownThread;
// The events the program's own thread and the second thread sleep on.
void* mainEvent;
void* secondEvent;

void RunThread(void*) { threadRun(); }

// Known before the second thread runs, so it can tell itself from its first
// step on.
bool OnSecondThread() { return w32::CurrentThreadId() != ownThread; }

}  // namespace

namespace host {

int ProcessorsAvailable() { return w32::ProcessorsAvailable() >= 2 ? 2 : 1; }

bool StartThread(void (*run)()) {
  if (!mainEvent) mainEvent = w32::NewEvent();
  if (!secondEvent) secondEvent = w32::NewEvent();
  if (!mainEvent || !secondEvent) return false;
  threadRun = run;
  ownThread = w32::CurrentThreadId();
  thread = w32::StartThread(RunThread, nullptr);
  return thread != nullptr;
}

void JoinThread() {
  w32::JoinThread(thread);
  thread = nullptr;
}

}  // namespace host

void WaitWhileEqual(const std::atomic<uint32_t>* word, uint32_t value) {
  if (word->load() != value) return;
  w32::WaitForEvent(OnSecondThread() ? secondEvent : mainEvent);
}

void WakeWaiter(const std::atomic<uint32_t>*) {
  void* other = OnSecondThread() ? mainEvent : secondEvent;
  if (other) w32::SignalEvent(other);
}
