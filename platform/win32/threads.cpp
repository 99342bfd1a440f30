// The second thread on the Win32 host: none is started, so every entry is
// unzipped on the program's one thread and the meeting point is never
// reached.
#include "platform/winapi.h"

BOOL StartSecondThread(void (*)(void*), void*, DWORD, void**, DWORD) { return FALSE; }
void JoinSecondThread() {}
void WaitWhileEqual(const std::atomic<uint32_t>*, uint32_t) {}
void WakeWaiter(const std::atomic<uint32_t>*) {}
