// What the parts of a host offer each other: the shared part in
// platform/common and the host's own folder. Not seen outside platform/.
//
// The host's strings and the program's are UTF-8 (codepages.h). Paths from
// the program use backslashes or slashes; the host turns them into native
// paths at its file calls.
#pragma once

#include <cstdio>
#include <string>

#include "platform/winapi.h"

namespace host {

// ---- Text and paths
// The program's strings are UTF-8 already (codepages.h); a null one reads as
// empty.
inline std::string Text(const char* s) { return s ? s : ""; }
// Copies text into a caller's buffer of size bytes, as the platform's calls
// that fill one do: cut to fit, NUL-terminated. The length copied; 0 when
// there is no buffer.
int CopyOut(const std::string& text, char* buffer, int size);
// The native path of a path from the program (the host's folder).
std::string NativePath(const char* path);
// A text as the user is shown it: on the POSIX host "\" shows as "/", so the
// program's paths read as Linux paths (a display choice, as code page 932
// draws 0x5C as a yen sign); elsewhere unchanged.
std::string ShownText(const std::string& text);

// ---- The last word (FatalAppExit): where the front-end in use shows a
// text, kept in a plain record as the front-end starts, so that nothing else
// need run then. Standard error by default.
enum class PlainOutput { Stderr, Transcript, Terminal };
void SetPlainOutput(PlainOutput kind, std::FILE* file);
PlainOutput CurrentPlainOutput();
// Writes the fatal text there as the front-end shows a stop box without an
// owner: a line of its own, or the transcript's box line and "exit 1".
void WriteLastWord(const char* text);
// "Korvex Self-Extractor: WHY" as one line on standard error, by the same
// plain means.
void WriteStartFailure(const char* why);

// Flushes and closes every file the program left open (at exit).
void CloseAllFiles();
// Reads a whole (small) file of the host into content; false with errno set
// when it cannot (a folder gives EISDIR). The host's own reads, not the
// program's: plain system calls, so the stub links no stream library.
bool ReadWholeFile(const std::string& nativePath, std::string& content);

// ---- DOS error codes, as the DOS services and WinExec report a failure
constexpr UINT DOS_FILE_NOT_FOUND = 2;
constexpr UINT DOS_PATH_NOT_FOUND = 3;
constexpr UINT DOS_ACCESS_DENIED = 5;
constexpr UINT DOS_OUT_OF_MEMORY = 8;
constexpr UINT DOS_BAD_FORMAT = 11;

// ---- DOS services (platform/common/dos.cpp)
// DosFindFirst's transfer area for `path` (as the caller spelled it) and
// what the host found there.
void FillFindData(LPCSTR path, BYTE attribute, WORD date, WORD time, DWORD size, DOSFINDDATA* result);

// ---- Programs (the host's folder)
// WinExec's result for a program started: every result from 32 up is
// success, one below is a DOS error code.
constexpr UINT WINEXEC_STARTED = 33;
// Whether WinExecSuccessor started a program that waits for the task's end.
bool HasSuccessor();
// Lets it run, waits for it and returns its exit status (128 + the signal
// that ended it).
int RunSuccessor();

// ---- The second thread (platform/common/threads.cpp decides; the host's
// folder starts, joins and meets it)
// How many processors this program may run on (its affinity), at most 2.
int ProcessorsAvailable();
// Starts run() on a new thread: false when none can be had.
bool StartThread(void (*run)());
// Waits for that thread to return.
void JoinThread();

// ---- The desktop (platform/common/desktop, and the host's front-ends)
// A program was started (or failed to start) with WinExec.
void NoteProgramStart(const char* commandLine, UINT result);
// Whether the terminal desktop is in use (it offers a built-in CTL3D).
bool TerminalDesktopActive();
// The built-in 3D look was switched on or off for the program's windows.
void SetThreeDLook(bool on);
// The unzip run's progress as last set (SetRunProgress); total 0 when none
// was set.
void RunProgress(DWORD* done, DWORD* total);

}  // namespace host
