// The thin layer of the Win32 host: the only files that include <windows.h>
// are the w32_*.cpp files behind this header.
//
// <windows.h> and platform/winapi.h name the same things (HWND, MSG,
// MessageBox ...) differently, so no file can see both. This header speaks
// neither: handles are void*, text is UTF-8 in std::string, and the rest of
// the host (which sees winapi.h) turns the program's calls into these. The
// layer converts UTF-8 to UTF-16 and calls the W functions, so any Unicode
// name works.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace w32 {

// ---- Files (w32_files.cpp). Handles are the system's; nullptr = failed.
enum class Open { Read, Write, ReadWrite };
void* OpenFile(const std::string& path, Open mode, bool denyWrite);
// Creates a new file or empties an existing one.
void* NewFile(const std::string& path);
// Creates a new file, never one that is there; nullptr when it cannot,
// with exists set when a file is there.
void* NewFileOnly(const std::string& path, bool* exists);
// Bytes moved, or -1.
int64_t Read(void* file, void* buffer, uint32_t count);
int64_t Write(void* file, const void* buffer, uint32_t count);
// origin 0 start, 1 current, 2 end; the new position or -1.
int64_t Seek(void* file, int64_t offset, int origin);
bool Close(void* file);
// Reserves disk space for the file up to allocation bytes, leaving its size
// as it is.
enum class Reservation { Made, Refused, Unsupported };
Reservation Reserve(void* file, int64_t allocation);
// DOS date and time, local time, as the platform's file date.
bool SetFileDosTime(void* file, uint16_t time, uint16_t date);

// ---- DOS services over Win32 (w32_files.cpp); results are DOS error codes.
struct FoundFile {
  uint8_t attribute;  // DOS bits
  uint16_t time, date;
  uint32_t size;
};
int FindFile(const std::string& path, FoundFile* found);
int MakeDir(const std::string& path);
// The path with each level in its short (8.3) form where the volume keeps
// one; "" when the system gives none.
std::string ShortPath(const std::string& path);
int ChangeDir(const std::string& path);
void SelectDisk(int drive);

// ---- Creation below the unzip folder (w32_creation.cpp)
// The folder an unzip run creates below ("" the current folder), or nullptr
// when the run is over (the folders held for it are let go).
void SetCreationRoot(const std::string* folder);
// A new file at a path below the folder; with `replace` the name of a plain
// file that is there is removed first, without it such a file sets
// `exists`. nullptr when a level is a link or not a folder, or the system
// refuses. `below` false: the path is not below the folder (nothing done).
void* CreateBelowRoot(const std::string& path, bool replace, bool* below, bool* exists);
// Makes a folder (a DOS error code); below the unzip folder never through a
// link, and held from then on.
int MakeFolder(const std::string& path);
// Whether the path's last part is a link: a reparse point (a symbolic link,
// junction or mount point), or, below the unzip folder, anything whose
// final path is not the path itself (Wine's Unix links), or a name where a
// creation has just found something though nothing is seen there.
bool IsLink(const std::string& path);
// Whether another program holds the file open so that it cannot be
// replaced (a sharing violation).
bool HeldByAnother(const std::string& path);

// ---- The system (w32_system.cpp)
// Libraries load from the system folder only, from the very first moment.
void RestrictLibrarySearch();
std::string OwnModulePath();
// The module of the program's own file, whatever its name.
void* OwnModule();
// Whether the file is a module loaded in this process; its handle or nullptr.
void* LoadedModule(const std::string& path);
std::string ModulePath(void* module);
// The library from the system folder only; nullptr when it is not there.
void* LoadSystemLibrary(const std::string& name);
void* ProcAddress(void* library, const std::string& entry);
// "NAME=value" strings of the process.
std::vector<std::string> Environment();
std::string ProfileString(const std::string& section, const std::string& key, const std::string& fallback);
std::string WindowsDirectory();
std::string SystemDirectory();
std::string CurrentDirectory();
bool FileExists(const std::string& path);
// Starts a program with the command line; 0 on success, else the system
// error code.
unsigned long StartProgram(const std::string& program, const std::string& commandLine, int show);
[[noreturn]] void ExitProcess(int code);
// A message on the error output, when the program has a console.
void SayOnConsole(const std::string& text);
// The words of the program's command line after its own name, split as the
// C runtime splits them (blanks separate, double quotes group, backslashes
// escape a quote), in UTF-8.
std::vector<std::string> CommandWords();
// The standard output and error of a program started from a console: the
// handles it was given (redirected, or a console program's), else those of
// the console of the program that started it, attached. False when there
// is neither: a windowed program started from the desktop.
bool AttachStartingConsole();
// Writes UTF-8 text to the standard output (error false) or error: to a
// console as characters, to a file or pipe as bytes.
void WriteStandard(bool error, const std::string& text);

// ---- Threads (w32_threads.cpp)
// The processors the process may run on (its affinity mask).
int ProcessorsAvailable();
// Starts run(argument) on a new thread: its handle, or nullptr.
void* StartThread(void (*run)(void*), void* argument);
// Waits for the thread to return and closes its handle.
void JoinThread(void* thread);
// The calling thread's number.
unsigned long CurrentThreadId();
// An event that lets one waiter through per signal; a signal that finds
// nobody waiting is kept for the next wait.
void* NewEvent();
void WaitForEvent(void* event);
void SignalEvent(void* event);

// ---- Windows (w32_windows.cpp). Numbers are the Win32 ones.
typedef intptr_t (*DialogCallback)(void* window, unsigned message, uintptr_t wParam, intptr_t lParam) noexcept;
// Runs the dialog from a Win32 DLGTEMPLATE; the callback sees every message.
intptr_t RunDialog(const std::vector<uint8_t>& dialogTemplate, void* owner, DialogCallback callback);
bool EndDialog(void* dialog, intptr_t result);
void* DialogItem(void* dialog, int id);
int ControlId(void* window);
intptr_t Send(void* window, unsigned message, uintptr_t wParam, intptr_t lParam);
bool Post(void* window, unsigned message, uintptr_t wParam, intptr_t lParam);
bool SetText(void* window, const std::string& text);
std::string Text(void* window);
// "Button", "Edit", "#32770" ...
std::string ClassName(void* window);
bool Enable(void* window, bool enable);
bool IsEnabled(void* window);
bool Show(void* window, int command);
bool IsVisible(void* window);
void* SetFocus(void* window);
void* Focus();
void* Parent(void* window);
bool Invalidate(void* window, bool erase);
bool Update(void* window);
bool WindowRect(void* window, int32_t rect[4]);
bool SetPosition(void* window, void* after, int x, int y, int cx, int cy, unsigned flags);
int SystemMetric(int index);
// The face name of the system's UI font (that of message boxes: Segoe UI on
// Windows 10 and 11, Tahoma under Wine), or "" when the system gives none.
std::string UiFont();
int ShowMessageBox(void* owner, const std::string& text, const std::string& title, unsigned style);

struct Message {
  void* window;
  unsigned message;
  uintptr_t wParam;
  intptr_t lParam;
  uint32_t time;
  int32_t x, y;
};
bool Peek(Message* msg, void* window, unsigned first, unsigned last, bool remove);
bool Next(Message* msg, void* window, unsigned first, unsigned last);
bool Translate(const Message& msg);
intptr_t Dispatch(const Message& msg);
bool HandledByDialog(void* dialog, Message* msg);

// ---- Driving the windows as a user would, for the script front-end
// (w32_windows.cpp)
typedef void (*IdleCallback)(void* idleWindow) noexcept;
// A hidden top-level window of ours, made once, to own the dialogs and
// message boxes that have no owner: a modal loop tells its owner with
// WM_ENTERIDLE each time it is about to wait for input, and the callback
// hears of it (idleWindow: the dialog or box that waits).
void* IdleOwner(IdleCallback callback);
// While set, the callback hears of every dialog of the thread that has just
// been initialized (the message boxes user32 makes); nullptr stops it.
void WatchDialogs(IdleCallback callback);
bool IsWindow(void* window);
uint32_t Style(void* window);
// The child windows of a dialog, in creation order (the template's).
std::vector<void*> Children(void* dialog);
// The visible, enabled child of the dialog under a point of the screen, or
// the dialog itself; the point in its client coordinates.
void* ChildAt(void* dialog, int32_t screenX, int32_t screenY, int32_t* clientX, int32_t* clientY);
// The scan code of a virtual key, for the lParam of key messages.
unsigned ScanCode(unsigned virtualKey);
// Sets the thread's keyboard state of Shift, as GetKeyState reports it.
void SetShiftDown(bool down);

// Milliseconds since the system started.
uint64_t Milliseconds();

void* LoadSystemCursor(int id);
void* SetCursor(void* cursor);
short KeyState(int virtualKey);

}  // namespace w32
