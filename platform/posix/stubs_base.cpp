// Placeholder definitions until the host implements these calls.
#include <cstdlib>
#include "platform/winapi.h"
#include "platform/posix/host.h"
#include "platform/test_hooks.h"

UINT SetErrorMode(UINT) { return {}; }
DWORD GetVersion() { return {}; }
HLOCAL LocalAlloc(UINT, UINT) { return {}; }
HLOCAL LocalFree(HLOCAL) { return {}; }
HGLOBAL GlobalAlloc(UINT, DWORD) { return {}; }
void* GlobalLock(HGLOBAL) { return {}; }
BOOL GlobalUnlock(HGLOBAL) { return {}; }
HGLOBAL GlobalHandle(const void*) { return {}; }
HGLOBAL GlobalFree(HGLOBAL) { return {}; }
HFILE _lopen(LPCSTR, int) { return {}; }
HFILE _lcreat(LPCSTR, int) { return {}; }
UINT _lread(HFILE, void*, UINT) { return {}; }
UINT _lwrite(HFILE, const void*, UINT) { return {}; }
LONG _llseek(HFILE, LONG, int) { return {}; }
HFILE _lclose(HFILE) { return {}; }
int DosFindFirst(LPCSTR, UINT, DOSFINDDATA*) { return {}; }
int DosMakeDir(LPCSTR) { return {}; }
BOOL DosSetFileTime(HFILE, WORD, WORD) { return {}; }
void DosSelectDisk(int) {}
int DosChangeDir(LPCSTR) { return {}; }
LPSTR GetDOSEnvironment() { return {}; }
int lstrlen(LPCSTR) { return {}; }
LPSTR lstrcpy(LPSTR, LPCSTR) { return {}; }
LPSTR lstrcat(LPSTR, LPCSTR) { return {}; }
int lstrcmpi(LPCSTR, LPCSTR) { return {}; }
int wnsprintf(LPSTR, int, LPCSTR, ...) { return {}; }
void OemToAnsi(LPCSTR, LPSTR) {}
void AnsiToOem(LPCSTR, LPSTR) {}
void OemToAnsiBuff(LPCSTR, LPSTR, UINT) {}
HMODULE GetModuleHandle(LPCSTR) { return {}; }
int GetModuleFileName(HINSTANCE, LPSTR, int) { return {}; }
HINSTANCE LoadLibrary(LPCSTR) { return {}; }
FARPROC GetProcAddress(HINSTANCE, LPCSTR) { return {}; }
UINT WinExec(LPCSTR, UINT) { return {}; }
int GetProfileString(LPCSTR, LPCSTR, LPCSTR, LPSTR, int) { return {}; }
UINT GetWindowsDirectory(LPSTR, UINT) { return {}; }

namespace host {
std::string Utf8FromAnsi(const char* s) { return s; }
std::string Utf8FromOem(const char* s) { return s; }
std::string AnsiFromUtf8(const std::string& s) { return s; }
std::string OemFromUtf8(const std::string& s) { return s; }
std::string NativePathFromAnsi(const char* s) { return s; }
std::string NativePathFromOem(const char* s) { return s; }
void CloseAllFiles() {}
}
namespace platform_test {
void FailAllocations(int, int) {}
int AllocationCount() { return 0; }
int LiveBlocks() { return 0; }
void SetOwnModulePath(const std::string&) {}
void SetLoadedModules(const std::vector<std::string>&) {}
void SetVersion(DWORD) {}
void SetLibraries(const std::string&) {}
std::vector<std::string>& LibraryCallLog() { static std::vector<std::string> v; return v; }
void SetKeyDown(int, bool) {}
}
