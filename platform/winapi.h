// The platform interface: the Windows and DOS services the extractor calls.
//
// The extractor was designed for 16-bit Windows. This header gives it that
// platform's names, argument orders and constant values, and nothing else;
// each host (platform/posix, platform/win32) implements it from what the
// extractor expects of every call. No code outside platform/ includes a host
// header or tests the host.
//
// Sizes: counts, handles and results are declared with the natural widths of
// this machine; where the extractor keeps a value in 16 bits it says so in
// its own state record. Strings are NUL-terminated byte strings. The "ANSI"
// and the "OEM" character set the calls speak of are both UTF-8 on every
// host (platform/common/codepages.h), as on a Windows system set to UTF-8;
// the conversions between them are kept where the extractor makes them.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

// ---------------------------------------------------------------------------
// Types
// ---------------------------------------------------------------------------

typedef int BOOL;
typedef uint8_t BYTE;
typedef uint16_t WORD;
typedef uint32_t DWORD;
typedef unsigned int UINT;
typedef int32_t LONG;
typedef uintptr_t WPARAM;
typedef intptr_t LPARAM;
typedef intptr_t LRESULT;
typedef char* LPSTR;
typedef const char* LPCSTR;

#ifndef TRUE
#define TRUE 1
#endif
#ifndef FALSE
#define FALSE 0
#endif

// A file handle; 0 is never a valid one (the extractor uses 0 for "none").
typedef int HFILE;
#define HFILE_ERROR (-1)

struct HWND__;
typedef HWND__* HWND;
struct HINSTANCE__;
typedef HINSTANCE__* HINSTANCE;
typedef HINSTANCE HMODULE;
struct HCURSOR__;
typedef HCURSOR__* HCURSOR;
struct HGLOBAL__;
typedef HGLOBAL__* HGLOBAL;
// A local block is fixed: its handle is its address.
typedef void* HLOCAL;
typedef void (*FARPROC)();

struct POINT {
  LONG x;
  LONG y;
};

struct RECT {
  LONG left;
  LONG top;
  LONG right;
  LONG bottom;
};

struct MSG {
  HWND hwnd;
  UINT message;
  WPARAM wParam;
  LPARAM lParam;
  DWORD time;
  POINT pt;
};

typedef BOOL (*DLGPROC)(HWND, UINT, WPARAM, LPARAM);
typedef LRESULT (*WNDPROC)(HWND, UINT, WPARAM, LPARAM);

#define MAKEINTRESOURCE(i) (reinterpret_cast<LPCSTR>(static_cast<uintptr_t>(static_cast<WORD>(i))))
#define LOWORD(l) (static_cast<WORD>(static_cast<DWORD>(l) & 0xFFFF))
#define HIWORD(l) (static_cast<WORD>((static_cast<DWORD>(l) >> 16) & 0xFFFF))
#define LOBYTE(w) (static_cast<BYTE>(static_cast<WORD>(w) & 0xFF))
#define HIBYTE(w) (static_cast<BYTE>((static_cast<WORD>(w) >> 8) & 0xFF))
#define MAKELONG(lo, hi) (static_cast<LONG>((static_cast<DWORD>(static_cast<WORD>(lo))) | (static_cast<DWORD>(static_cast<WORD>(hi)) << 16)))

// ---------------------------------------------------------------------------
// Task start-up and end
// ---------------------------------------------------------------------------

// What the platform hands the program when its task starts.
struct TASKINFO {
  HINSTANCE instance;
  HINSTANCE prevInstance;
  LPSTR commandLine;
  int showCommand;
  WORD stackSize;
  // This platform's own additions, read by the program (base/policy.h).
  // The words the package was started with after its own name (UTF-8):
  // its command line's options.
  int commandWordCount;
  LPSTR* commandWords;
  // The same kind of words made by the host from its environment: the
  // POSIX host gives KORVEX_FOLDER=DIR as "--target" DIR, and
  // KORVEX_OVERWRITE=1 as "--overwrite" after them; none elsewhere.
  int argumentCount;
  LPSTR* arguments;
};

// Starts the task: fills info, shows nothing yet. FALSE when the platform
// cannot run the program.
BOOL InitTask(TASKINFO* info);
// This platform's own: starts what shows the run the program has decided
// on, once it has read its words; FALSE when that cannot be had (after one
// line on standard error saying how the package can be run).
//   DESKTOP_USER: a user at the dialog (on the POSIX host a script, the
//     terminal, or a terminal emulator the package is reopened in, with
//     the same words).
//   DESKTOP_NOBODY: nobody at the screen; every message box takes its
//     default button and its text goes to standard error, a line each.
//   DESKTOP_NOBODY | DESKTOP_NO_DIALOG: and no dialog shows (the text of
//     --help, --list, --check: where there is no standard output, as for
//     a Windows program started with no console, it is shown in one box as
//     the task ends).
//   DESKTOP_NOBODY | DESKTOP_PROGRESS: and a progress line on standard
//     error while a run unzips, when standard error is a terminal.
constexpr UINT DESKTOP_USER = 0;
constexpr UINT DESKTOP_NOBODY = 1;
constexpr UINT DESKTOP_NO_DIALOG = 2;
constexpr UINT DESKTOP_PROGRESS = 4;
BOOL StartDesktop(UINT how);
// This platform's own: writes text (UTF-8, lines ending in \n) to standard
// output, control characters escaped as \xHH.
void WriteStandardOutput(LPCSTR text);
void WaitEvent(int task);
BOOL InitApp(HINSTANCE instance);

// DOS function 4Ch: ends the program with an exit code. Never returns.
[[noreturn]] void DosExit(int code);
// The exit code of a task the platform could not start, or could not keep
// running: no front-end to be had, a script that cannot apply, a terminal
// that has gone.
constexpr int TASK_FAILED_EXIT_CODE = 255;
// Shows the text and ends the program at once, with exit code 1: for a
// program that has found its own code or data damaged. The platform shows
// the text by its plainest means (written straight to the terminal, the
// standard error or the transcript, as a stop box would be) and ends the
// task without running anything of the program on the way out (no
// unwinding, no exit handlers, no library teardown). action is 0.
[[noreturn]] void FatalAppExit(UINT action, LPCSTR text);
// This platform's own: ends a task that could not start, as a failed
// InitTask does: why, as one line on standard error (the terminal given
// back first), and exit code 255, nothing of the program run on the way out.
[[noreturn]] void TaskStartFailed(LPCSTR why);

UINT SetErrorMode(UINT mode);
#define SEM_FAILCRITICALERRORS 0x0001
#define SEM_NOOPENFILEERRORBOX 0x8000

// Low word: major version in the low byte, minor in the high byte.
DWORD GetVersion();

// ---------------------------------------------------------------------------
// Memory
// ---------------------------------------------------------------------------

#define LMEM_FIXED 0x0000
#define LMEM_ZEROINIT 0x0040
#define GMEM_FIXED 0x0000
#define GMEM_MOVEABLE 0x0002
#define GMEM_ZEROINIT 0x0040

// A fixed block; its address, or 0 when no memory is left.
HLOCAL LocalAlloc(UINT flags, UINT bytes);
// Releases a block; returns 0 on success.
HLOCAL LocalFree(HLOCAL block);

HGLOBAL GlobalAlloc(UINT flags, DWORD bytes);
void* GlobalLock(HGLOBAL handle);
BOOL GlobalUnlock(HGLOBAL handle);
// The handle of a locked block, found from its address.
HGLOBAL GlobalHandle(const void* address);
HGLOBAL GlobalFree(HGLOBAL handle);

// ---------------------------------------------------------------------------
// Files (paths in the ANSI character set; backslash or slash separators)
// ---------------------------------------------------------------------------

#define OF_READ 0x0000
#define OF_WRITE 0x0001
#define OF_READWRITE 0x0002
#define OF_SHARE_DENY_WRITE 0x0020

HFILE _lopen(LPCSTR path, int mode);
// Creates a file, or replaces an existing one; attribute 0 = normal file. A
// file already there is not emptied in place: its name is removed and a new
// file made, so that another name of the old file (a hard link) keeps its
// content. What is there and is not a file (a folder, a device, a link) is
// refused.
HFILE _lcreat(LPCSTR path, int attribute);
// The number of bytes read or written, or (UINT)HFILE_ERROR.
UINT _lread(HFILE file, void* buffer, UINT count);
UINT _lwrite(HFILE file, const void* buffer, UINT count);
// origin 0: from the start, 1: from the current position, 2: from the end.
// Returns the new position, or HFILE_ERROR.
LONG _llseek(HFILE file, LONG offset, int origin);
HFILE _lclose(HFILE file);
// Not a Windows call: how many bytes the program means to write to a file it
// has just made with _lcreat. A host that reserves disk space ahead of
// buffered data reserves what the file will need instead of guessing; every
// _lwrite is still checked as it comes, whatever was said here. Hosts that
// reserve nothing ignore it.
void ExpectFileSize(HFILE file, DWORD size);
// Not a Windows call: how far an unzip run has got through the package's
// archive, in bytes of the total from its first record to its end record:
// the entries done, and what of the entry being unzipped is read. Only
// recorded: a front-end that shows progress (the terminal's gauge) reads it
// when it draws.
void SetRunProgress(DWORD done, DWORD total);
// Not a Windows call: starts work(context) on a second thread and returns
// TRUE, where the host has threads, the machine a second processor this
// program may use, and the work goes through enough bytes (size) to repay a
// thread's start; else FALSE, and the caller does the work itself. On TRUE,
// *block is blockSize bytes for the work, set before it starts: the host's
// own memory, as the thread's stack is, kept from one thread to the next
// and never from the program's heap, so that a run allocates the same with
// a second thread as without one. One second thread at a time:
// JoinSecondThread waits for it to return.
BOOL StartSecondThread(void (*work)(void*), void* context, DWORD size, void** block, DWORD blockSize);
// Whether StartSecondThread would start one for work of this size, were no
// second thread running.
BOOL SecondThreadWorthIt(DWORD size);
void JoinSecondThread();
// Not a Windows call: a file opened for reading, read from a second thread.
// OpenFileReader, on the program's thread, gives a reader (-1 where the host
// has none for the file); ReadFileAt reads count bytes at offset, the number
// read or (UINT)HFILE_ERROR, from any thread, without moving the file's
// position and without the test hooks (what it reads is the second
// thread's, not the program's); CloseFileReader, once that thread is done.
int OpenFileReader(HFILE file);
UINT ReadFileAt(int reader, DWORD offset, void* buffer, UINT count);
void CloseFileReader(int reader);
// Not a Windows call: the two threads' meeting point. WaitWhileEqual sleeps
// while *word holds value (it may return sooner: the caller looks again);
// WakeWaiter wakes the thread sleeping on word, if one is.
void WaitWhileEqual(const std::atomic<uint32_t>* word, uint32_t value);
void WakeWaiter(const std::atomic<uint32_t>* word);
// Not a Windows call: the plain reason for a failure the program is about to
// report in a box whose text stays as written ("Can't create output file"
// when the open files ran out, say). The front-end names it in a line of its
// own: on standard error once the terminal is given back, on standard error
// when unattended, in the transcript when a script runs.
void NoteFailureReason(LPCSTR why);

// ---------------------------------------------------------------------------
// DOS services (paths in the OEM character set)
// ---------------------------------------------------------------------------

#define DOS_ATTR_READONLY 0x01
#define DOS_ATTR_HIDDEN 0x02
#define DOS_ATTR_SYSTEM 0x04
#define DOS_ATTR_DIRECTORY 0x10
#define DOS_ATTR_ARCHIVE 0x20

// The disk transfer area of a DOS find.
struct DOSFINDDATA {
  BYTE reserved[21];
  BYTE attribute;
  WORD time;
  WORD date;
  DWORD size;
  char name[13];
};

// Function 4Eh: 0 when a file or folder matching path and mask exists
// (hidden, system and directory bits all within the mask), else the DOS
// error code. result may be 0 when only the answer counts.
int DosFindFirst(LPCSTR path, UINT attributes, DOSFINDDATA* result);
// Function 39h: 0 on success, else the DOS error code.
int DosMakeDir(LPCSTR path);
// Function 5Bh: creates a new file, never one that is there already; 0 with
// its handle in *file, else the DOS error code: DOS_FILE_EXISTS when a file
// is there (what is there and is not a file gives another code).
#define DOS_FILE_EXISTS 80
int DosCreateNew(LPCSTR path, int attribute, HFILE* file);
// Not a DOS service: the folder the program unzips into from now on (the
// unzip folder, as its targets begin), or "" for the current folder. Below
// it nothing is made, replaced or removed (_lcreat, DosCreateNew,
// DosMakeDir) through a symbolic link (on Windows any reparse point) at any
// level, whatever changes while the program works: each target is reached
// from the folder itself at the moment it is made, and one that a link would
// lead to is refused. The folder and those above it are the user's choice
// and may be reached through links. 0 once the run is over: the host lets
// go of what it held for it.
void SetCreationFolder(LPCSTR folder);
// Not a DOS service: whether the path's last part is a symbolic link (on
// Windows, any reparse point), which DOS's find would look through. Hosts
// without links answer FALSE.
BOOL DosIsLink(LPCSTR path);
// Not a DOS service: whether the host can store an entry's name (relative,
// "/" or "\" between its parts) as a file of exactly that name: FALSE for a
// name the host would take for a device, refuse, or store under another
// name (Windows: platform/common/windows_names.h). Hosts whose file names
// are plain byte strings answer TRUE.
BOOL DosIsStorableName(LPCSTR name);
// Not a DOS service: the permission bits (read, write and execute of owner,
// group and others: 0777 at most, never set-user-ID, set-group-ID or
// sticky) that what _lcreat, DosCreateNew and DosMakeDir make from now on
// gets, less the umask, from the moment it exists; DEFAULT_PERMISSIONS gives
// the host's usual ones back (read and write for all, less the umask).
// Hosts without such bits ignore it.
#define DEFAULT_PERMISSIONS 0xFFFF
void SetCreationPermissions(UINT permissions);
// Not a DOS service: gives the folder at path these permission bits, less
// the umask; what is there and is not a folder is left alone, and a link is
// never followed, at any level below the creation folder. 0, or the DOS
// error code. Hosts without such bits answer 0 and do nothing.
int DosSetFolderPermissions(LPCSTR path, UINT permissions);
// Not a DOS service: whether the host makes symbolic links.
BOOL DosMakesLinks();
// Not a DOS service: makes a symbolic link at path whose target is the text
// target, stored as it is and never followed or looked at; path is reached
// as _lcreat reaches a file. Where something is at path: with replace, a
// file or a link there is removed first (a folder never is); without,
// DOS_FILE_EXISTS. 0, or the DOS error code (DOS_INVALID_FUNCTION on a host
// without links).
#define DOS_INVALID_FUNCTION 1
int DosMakeLink(LPCSTR path, LPCSTR target, BOOL replace);
// Function 5701h: sets the date and time of an open file (DOS formats).
BOOL DosSetFileTime(HFILE file, WORD time, WORD date);
// Function 0Eh: drive 0 is A.
void DosSelectDisk(int drive);
// Function 3Bh: 0 on success, else the DOS error code.
int DosChangeDir(LPCSTR path);

// The environment: NUL-terminated "NAME=value" strings, ended by an empty one.
LPSTR GetDOSEnvironment();

// ---------------------------------------------------------------------------
// Strings and character sets
// ---------------------------------------------------------------------------

// Compares without regard to case (ANSI letters).
int lstrcmpi(LPCSTR a, LPCSTR b);

// Formats like the platform's wsprintf: %d %u %x %X %s %c, flags '-' and
// '0', a width, and the size prefix 'l', which takes a 32-bit DWORD/LONG
// argument (an int-sized value on every host). wnsprintf writes at most
// size bytes including the NUL, cutting the text short if it must; it
// returns the length written.
int wnsprintf(LPSTR buffer, int size, LPCSTR format, ...);

void OemToAnsi(LPCSTR src, LPSTR dst);
void AnsiToOem(LPCSTR src, LPSTR dst);
void OemToAnsiBuff(LPCSTR src, LPSTR dst, UINT length);

// ---------------------------------------------------------------------------
// Modules, libraries, programs, profile
// ---------------------------------------------------------------------------

// A module loaded at this moment whose file is the named path, or 0.
HMODULE GetModuleHandle(LPCSTR path);
// The module's full file name (OEM); the number of characters copied.
int GetModuleFileName(HINSTANCE module, LPSTR buffer, int size);
// A handle of 32 or more on success; an error code below 32 otherwise.
HINSTANCE LoadLibrary(LPCSTR name);
FARPROC GetProcAddress(HINSTANCE library, LPCSTR entry);

// Starts a program; 32 or more on success, a DOS-style error code below 32
// on failure.
UINT WinExec(LPCSTR commandLine, UINT show);
// This platform's own addition, for the after-unzip command: starts a
// program as WinExec does (the same results) as the task's successor. It
// runs once the task's windows are gone, with the task's terminal or
// standard streams, and the task ends when it ends, with its exit status.
UINT WinExecSuccessor(LPCSTR commandLine);

int GetProfileString(LPCSTR section, LPCSTR key, LPCSTR defaultValue, LPSTR buffer, int size);
UINT GetWindowsDirectory(LPSTR buffer, UINT size);

// ---------------------------------------------------------------------------
// Windows, dialogs, messages
// ---------------------------------------------------------------------------

int DialogBoxIndirect(HINSTANCE instance, const void* dialogTemplate, HWND owner, DLGPROC dialogProc);
HWND CreateDialogIndirect(HINSTANCE instance, const void* dialogTemplate, HWND owner, DLGPROC dialogProc);
BOOL EndDialog(HWND dialog, int result);
BOOL DestroyWindow(HWND window);

HWND GetDlgItem(HWND dialog, int id);
int GetDlgCtrlID(HWND window);
BOOL SetDlgItemText(HWND dialog, int id, LPCSTR text);
UINT GetDlgItemText(HWND dialog, int id, LPSTR buffer, int size);
LRESULT SendDlgItemMessage(HWND dialog, int id, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT SendMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
BOOL SetWindowText(HWND window, LPCSTR text);
int GetWindowText(HWND window, LPSTR buffer, int size);
BOOL EnableWindow(HWND window, BOOL enable);
BOOL IsWindowEnabled(HWND window);
BOOL ShowWindow(HWND window, int command);
BOOL IsWindowVisible(HWND window);
HWND SetFocus(HWND window);
HWND GetFocus();
HWND GetParent(HWND window);
BOOL InvalidateRect(HWND window, const RECT* rect, BOOL erase);
BOOL UpdateWindow(HWND window);
BOOL GetWindowRect(HWND window, RECT* rect);
BOOL SetWindowPos(HWND window, HWND after, int x, int y, int cx, int cy, UINT flags);
int GetSystemMetrics(int index);

int MessageBox(HWND owner, LPCSTR text, LPCSTR title, UINT style);

BOOL PeekMessage(MSG* msg, HWND window, UINT first, UINT last, UINT remove);
BOOL GetMessage(MSG* msg, HWND window, UINT first, UINT last);
BOOL PostMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
BOOL TranslateMessage(const MSG* msg);
LRESULT DispatchMessage(const MSG* msg);
BOOL IsDialogMessage(HWND dialog, MSG* msg);

HCURSOR LoadCursor(HINSTANCE instance, LPCSTR name);
HCURSOR SetCursor(HCURSOR cursor);
// Negative when the key is down.
short GetKeyState(int virtualKey);

// ---------------------------------------------------------------------------
// Constants
// ---------------------------------------------------------------------------

// Messages
#define WM_NULL 0x0000
#define WM_DESTROY 0x0002
#define WM_SETFOCUS 0x0007
#define WM_KILLFOCUS 0x0008
#define WM_ENABLE 0x000A
#define WM_SETTEXT 0x000C
#define WM_GETTEXT 0x000D
#define WM_GETTEXTLENGTH 0x000E
#define WM_PAINT 0x000F
#define WM_CLOSE 0x0010
#define WM_SHOWWINDOW 0x0018
#define WM_SETCURSOR 0x0020
#define WM_VKEYTOITEM 0x002E
#define WM_GETDLGCODE 0x0087
#define WM_NCMOUSEMOVE 0x00A0
#define WM_NCLBUTTONDOWN 0x00A1
#define WM_NCLBUTTONUP 0x00A2
#define WM_NCLBUTTONDBLCLK 0x00A3
#define WM_KEYDOWN 0x0100
#define WM_KEYUP 0x0101
#define WM_CHAR 0x0102
#define WM_SYSKEYDOWN 0x0104
#define WM_SYSKEYUP 0x0105
#define WM_SYSCHAR 0x0106
#define WM_INITDIALOG 0x0110
#define WM_COMMAND 0x0111
#define WM_SYSCOMMAND 0x0112
#define WM_MOUSEMOVE 0x0200
#define WM_LBUTTONDOWN 0x0201
#define WM_LBUTTONUP 0x0202
#define WM_LBUTTONDBLCLK 0x0203
#define WM_RBUTTONDOWN 0x0204
#define WM_RBUTTONUP 0x0205
#define WM_USER 0x0400

// Mouse messages: wParam flags, and WM_NCLBUTTONDOWN's hit-test codes
#define MK_LBUTTON 0x0001
#define HTCLIENT 1
#define HTCAPTION 2
#define HTBORDER 18

#define PM_NOREMOVE 0x0000
#define PM_REMOVE 0x0001

// Dialog manager
#define DM_GETDEFID (WM_USER + 0)
#define DM_SETDEFID (WM_USER + 1)
#define DLGC_WANTARROWS 0x0001
#define DLGC_WANTTAB 0x0002
#define DLGC_WANTALLKEYS 0x0004
#define DLGC_HASSETSEL 0x0008
#define DLGC_DEFPUSHBUTTON 0x0010
#define DLGC_UNDEFPUSHBUTTON 0x0020
#define DLGC_RADIOBUTTON 0x0040
#define DLGC_WANTCHARS 0x0080
#define DLGC_STATIC 0x0100
#define DLGC_BUTTON 0x2000
// High word of DM_GETDEFID's result when the dialog has a default ID.
#define DC_HASDEFID 0x534B

// Edit control
#define EM_GETSEL (WM_USER + 0)
#define EM_SETSEL (WM_USER + 1)
#define EM_LIMITTEXT (WM_USER + 21)

// Buttons
#define BM_GETCHECK (WM_USER + 0)
#define BM_SETCHECK (WM_USER + 1)
#define BM_GETSTATE (WM_USER + 2)
#define BM_SETSTATE (WM_USER + 3)
#define BM_SETSTYLE (WM_USER + 4)
#define BN_CLICKED 0

#define BS_PUSHBUTTON 0x00000000L
#define BS_DEFPUSHBUTTON 0x00000001L
#define BS_CHECKBOX 0x00000002L
#define BS_AUTOCHECKBOX 0x00000003L
#define BS_TYPEMASK 0x0000000FL

#define SS_LEFT 0x00000000L
#define SS_CENTER 0x00000001L
#define SS_RIGHT 0x00000002L
#define SS_NOPREFIX 0x00000080L

#define ES_LEFT 0x00000000L
#define ES_AUTOHSCROLL 0x00000080L

// Window styles
#define WS_POPUP 0x80000000L
#define WS_CHILD 0x40000000L
#define WS_VISIBLE 0x10000000L
#define WS_DISABLED 0x08000000L
#define WS_CAPTION 0x00C00000L
#define WS_BORDER 0x00800000L
#define WS_SYSMENU 0x00080000L
#define WS_GROUP 0x00020000L
#define WS_TABSTOP 0x00010000L
#define DS_SETFONT 0x00000040L
#define DS_MODALFRAME 0x00000080L
#define DS_3DLOOK 0x00000004L

// ShowWindow, SetWindowPos, GetSystemMetrics
#define SW_HIDE 0
#define SW_SHOWNORMAL 1
#define SW_SHOW 5
#define SWP_NOSIZE 0x0001
#define SWP_NOMOVE 0x0002
#define SWP_NOZORDER 0x0004
#define SWP_NOACTIVATE 0x0010
#define SM_CXSCREEN 0
#define SM_CYSCREEN 1

// Message boxes
#define MB_OK 0x0000
#define MB_OKCANCEL 0x0001
#define MB_ABORTRETRYIGNORE 0x0002
#define MB_YESNOCANCEL 0x0003
#define MB_YESNO 0x0004
#define MB_RETRYCANCEL 0x0005
#define MB_TYPEMASK 0x000F
#define MB_ICONSTOP 0x0010
#define MB_ICONHAND 0x0010
#define MB_ICONQUESTION 0x0020
#define MB_ICONEXCLAMATION 0x0030
#define MB_ICONINFORMATION 0x0040
#define MB_ICONMASK 0x00F0
#define MB_DEFBUTTON1 0x0000
#define MB_DEFBUTTON2 0x0100
#define MB_DEFBUTTON3 0x0200
#define MB_DEFMASK 0x0F00

#define IDOK 1
#define IDCANCEL 2
#define IDABORT 3
#define IDRETRY 4
#define IDIGNORE 5
#define IDYES 6
#define IDNO 7

// Cursors
#define IDC_ARROW MAKEINTRESOURCE(32512)
#define IDC_WAIT MAKEINTRESOURCE(32514)

// Virtual keys
#define VK_BACK 0x08
#define VK_TAB 0x09
#define VK_RETURN 0x0D
#define VK_SHIFT 0x10
#define VK_CONTROL 0x11
#define VK_MENU 0x12
#define VK_ESCAPE 0x1B
#define VK_SPACE 0x20
#define VK_END 0x23
#define VK_HOME 0x24
#define VK_LEFT 0x25
#define VK_UP 0x26
#define VK_RIGHT 0x27
#define VK_DOWN 0x28
#define VK_DELETE 0x2E
// A typed character that has no key code of its own (punctuation, accented
// letters): the host knows which character it is, and TranslateMessage
// makes it the WM_CHAR that follows.
#define VK_PACKET 0xE7
