// Task start-up and exit on the Win32 host.
#include "platform/common/host.h"
#include "platform/win32/w32.h"
#include "platform/winapi.h"

namespace {

// The stack the platform reports; the program only checks that 256 more
// bytes still fit in 16 bits.
constexpr WORD STACK_SIZE = 14848;
// The program ignores its command line; it gets an empty one.
char commandLine[1] = "";

}  // namespace

BOOL InitTask(TASKINFO* info) {
  if (info == nullptr) return FALSE;
  w32::RestrictLibrarySearch();
  // The module handle of the program's own file, far above 32.
  info->instance = reinterpret_cast<HINSTANCE>(w32::LoadedModule(w32::OwnModulePath()));
  info->prevInstance = nullptr;
  info->commandLine = commandLine;
  info->showCommand = SW_SHOWNORMAL;
  info->stackSize = STACK_SIZE;
  return info->instance != nullptr;
}

void WaitEvent(int) {}

BOOL InitApp(HINSTANCE) { return TRUE; }

[[noreturn]] void DosExit(int code) {
  host::CloseAllFiles();
  // DOS keeps one byte of the code.
  w32::ExitProcess(code & 0xFF);
}
