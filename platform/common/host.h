// What the parts of a host offer each other: the shared part in
// platform/common and the host's own folder. Not seen outside platform/.
//
// The host's own strings are UTF-8; the program's are ANSI (code page 1252)
// or OEM (code page 437). Paths from the program use backslashes or slashes;
// the host turns them into native paths at its file calls.
#pragma once

#include <string>

#include "platform/winapi.h"

namespace host {

// ---- Character sets and paths (platform/common)
std::string Utf8FromAnsi(const char* ansi);
std::string Utf8FromOem(const char* oem);
// Characters with no ANSI form become '?'.
std::string AnsiFromUtf8(const std::string& utf8);
std::string OemFromUtf8(const std::string& utf8);
std::string NativePathFromAnsi(const char* ansiPath);
std::string NativePathFromOem(const char* oemPath);

// Flushes and closes every file the program left open (at exit).
void CloseAllFiles();

// ---- The desktop (platform/common/desktop, and the host's front-ends)
// A program was started (or failed to start) with WinExec.
void NoteProgramStart(const char* commandLine, UINT result);
// Whether the terminal desktop is in use (it offers a built-in CTL3D).
bool TerminalDesktopActive();
// The built-in 3D look was switched on or off for the program's windows.
void SetThreeDLook(bool on);

}  // namespace host
