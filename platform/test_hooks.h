// Hooks through which tests set up the platform around the extractor.
//
// Only tests call these. Programs started as separate processes are set up
// through environment variables instead (see README, "Test settings").
#pragma once

#include <string>
#include <vector>

#include "platform/winapi.h"

namespace platform_test {

// Memory: the next `skip` allocations (LocalAlloc and GlobalAlloc together)
// succeed, then `count` of them fail; after that allocations succeed again.
// FailAllocations(-1, 0) turns the hook off.
void FailAllocations(int skip, int count = 1);
// Allocations made since the hook was last set (successful or not).
int AllocationCount();
// Blocks allocated and not yet released (LocalAlloc and GlobalAlloc).
int LiveBlocks();

// Files, as FailAllocations: _lread and _lwrite calls to let through, then
// to fail as a disk error would; (-1, 0) turns the hook off. The calls
// made since the hook was last set.
void FailReads(int skip, int count = 1);
int ReadCount();
// The read after `skip` more comes back with its first byte changed, as if
// the package had changed on disk just before it; -1 turns the hook off.
void ChangeRead(int skip);
void FailWrites(int skip, int count = 1);
int WriteCount();

// The module file of this program, as GetModuleFileName reports it for the
// instance handle. Tests set it to the package they run in-process.
void SetOwnModulePath(const std::string& nativePath);
// Further files reported as loaded modules by GetModuleHandle.
void SetLoadedModules(const std::vector<std::string>& nativePaths);

// The Windows version reported by GetVersion, e.g. 0x0A03 for 3.10 and
// 0x5F03 for 3.95.
void SetVersion(DWORD version);

// The 3D-controls libraries LoadLibrary can load: names such as
// "CTL3DV2.DLL", each optionally followed by ":-Entry" for an entry point it
// lacks. Every call into a library is appended to LibraryCallLog().
void SetLibraries(const std::string& list);
std::vector<std::string>& LibraryCallLog();

// The state of a key as GetKeyState reports it.
void SetKeyDown(int virtualKey, bool down);

// FatalAppExit in-process: with catching on, its text is shown as a stop
// box without an owner (recorded by the test desktop) and ProgramEnded is
// thrown instead of the process ending.
struct ProgramEnded {
  int exitCode;
};
void CatchFatalExits(bool on);

}  // namespace platform_test

namespace platform_test {

// ---------------------------------------------------------------------------
// The desktop, driven in-process. A test front-end stands in for the user:
// it records every message box and answers it from a list, and it can hold
// user input back until the program drains its queue.
// ---------------------------------------------------------------------------

struct BoxRecord {
  HWND owner;
  std::string title;
  std::string text;  // as the program passed it (ANSI)
  UINT style;
  int answer;  // IDOK, IDYES, ...
};

// Installs the test front-end (again), with an empty queue, no windows, no
// boxes recorded and no answers waiting.
void UseTestDesktop();
// Answers for the next message boxes, in order (IDOK, IDCANCEL, IDYES,
// IDNO). A box with no answer left gets its default button.
void AnswerBoxes(const std::vector<int>& answers);
std::vector<BoxRecord>& Boxes();
// Posts a message when PeekMessage finds the queue empty for the n-th time
// from now (n = 1: the first empty peek), as user input arriving while the
// program works.
void PostAtEmptyPeek(int n, HWND window, UINT message, WPARAM wParam, LPARAM lParam);
// How many times PeekMessage has found the queue empty since UseTestDesktop.
int EmptyPeeks();
// The cursor last set with SetCursor.
HCURSOR CurrentCursor();

}  // namespace platform_test
