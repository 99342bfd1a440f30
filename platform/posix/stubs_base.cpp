// Placeholder definitions until the host implements these calls.
#include <cstdlib>
#include "platform/winapi.h"
#include "platform/posix/host.h"
#include "platform/test_hooks.h"

UINT SetErrorMode(UINT) { return {}; }
DWORD GetVersion() { return {}; }
int DosFindFirst(LPCSTR, UINT, DOSFINDDATA*) { return {}; }
int DosMakeDir(LPCSTR) { return {}; }
BOOL DosSetFileTime(HFILE, WORD, WORD) { return {}; }
void DosSelectDisk(int) {}
int DosChangeDir(LPCSTR) { return {}; }
LPSTR GetDOSEnvironment() { return {}; }
HINSTANCE LoadLibrary(LPCSTR) { return {}; }
FARPROC GetProcAddress(HINSTANCE, LPCSTR) { return {}; }
UINT WinExec(LPCSTR, UINT) { return {}; }
int GetProfileString(LPCSTR, LPCSTR, LPCSTR, LPSTR, int) { return {}; }
UINT GetWindowsDirectory(LPSTR, UINT) { return {}; }

namespace host {
}
namespace platform_test {
void SetVersion(DWORD) {}
void SetLibraries(const std::string&) {}
std::vector<std::string>& LibraryCallLog() { static std::vector<std::string> v; return v; }
void SetKeyDown(int, bool) {}
}
