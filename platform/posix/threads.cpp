// The second thread on POSIX: a pthread, and the kernel's futex on a 32-bit
// word as the two threads' meeting point, which sleeps only while the word
// still holds the value the caller saw, so a wake that comes first is
// never lost.
#include <linux/futex.h>
#include <pthread.h>
#include <sched.h>
#include <sys/syscall.h>
#include <unistd.h>

#include "platform/common/host.h"
#include "platform/winapi.h"

namespace {

pthread_t thread;
void (*threadRun)();

void* RunThread(void*) {
  threadRun();
  return nullptr;
}

long Futex(const std::atomic<uint32_t>* word, int operation, uint32_t value) {
  static_assert(sizeof(std::atomic<uint32_t>) == sizeof(uint32_t), "a futex is a plain 32-bit word");
  return syscall(SYS_futex, reinterpret_cast<const uint32_t*>(word), operation, value, nullptr, nullptr, 0);
}

}  // namespace

namespace host {

int ProcessorsAvailable() {
  cpu_set_t set;
  CPU_ZERO(&set);
  return sched_getaffinity(0, sizeof set, &set) == 0 && CPU_COUNT(&set) >= 2 ? 2 : 1;
}

// A C library without threads (see glibc_versions.cpp) starts none.
bool StartThread(void (*run)()) {
  threadRun = run;
  return pthread_create(&thread, nullptr, RunThread, nullptr) == 0;
}

void JoinThread() { pthread_join(thread, nullptr); }

}  // namespace host

void WaitWhileEqual(const std::atomic<uint32_t>* word, uint32_t value) {
  Futex(word, FUTEX_WAIT_PRIVATE, value);
}

void WakeWaiter(const std::atomic<uint32_t>* word) { Futex(word, FUTEX_WAKE_PRIVATE, 1); }
