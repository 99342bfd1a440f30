// What the parts of the POSIX host offer each other. Not seen outside
// platform/posix.
//
// The host's strings and the program's are UTF-8 (codepages.h). Paths from
// the program use backslashes or slashes; the host turns them into native
// paths at its file calls.
#pragma once

#include <string>

#include "platform/winapi.h"

namespace host {

// ---- Paths (platform/posix base)
std::string NativePath(const char* path);

// Flushes and closes every file the program left open (at exit).
void CloseAllFiles();

// ---- The desktop (platform/posix/desktop)
// A program was started (or failed to start) with WinExec.
void NoteProgramStart(const char* commandLine, UINT result);
// Whether the terminal desktop is in use (it offers a built-in CTL3D).
bool TerminalDesktopActive();
// The built-in 3D look was switched on or off for the program's windows.
void SetThreeDLook(bool on);

}  // namespace host
