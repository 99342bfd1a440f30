// Placeholder definitions until the host implements these calls.
#include <cstdlib>
#include "platform/winapi.h"
#include "platform/posix/host.h"
#include "platform/test_hooks.h"

// Each call below returns its type's value-initialized result through {}: FALSE for a BOOL, 0 for
// a number, a null handle for an HWND or HCURSOR, and every argument is left unread.
BOOL InitTask(TASKINFO*) { return {}; }
void WaitEvent(int) {}
BOOL InitApp(HINSTANCE) { return {}; }
// Declared [[noreturn]], so it must not come back to its caller: std::abort ends the process at
// once, whatever code it is given, without running exit handlers.
[[noreturn]] void DosExit(int) { std::abort(); }
int DialogBoxIndirect(HINSTANCE, const void*, HWND, DLGPROC) { return {}; }
HWND CreateDialogIndirect(HINSTANCE, const void*, HWND, DLGPROC) { return {}; }
BOOL EndDialog(HWND, int) { return {}; }
BOOL DestroyWindow(HWND) { return {}; }
HWND GetDlgItem(HWND, int) { return {}; }
int GetDlgCtrlID(HWND) { return {}; }
BOOL SetDlgItemText(HWND, int, LPCSTR) { return {}; }
UINT GetDlgItemText(HWND, int, LPSTR, int) { return {}; }
LRESULT SendDlgItemMessage(HWND, int, UINT, WPARAM, LPARAM) { return {}; }
LRESULT SendMessage(HWND, UINT, WPARAM, LPARAM) { return {}; }
BOOL SetWindowText(HWND, LPCSTR) { return {}; }
int GetWindowText(HWND, LPSTR, int) { return {}; }
BOOL EnableWindow(HWND, BOOL) { return {}; }
BOOL IsWindowEnabled(HWND) { return {}; }
BOOL ShowWindow(HWND, int) { return {}; }
BOOL IsWindowVisible(HWND) { return {}; }
HWND SetFocus(HWND) { return {}; }
HWND GetFocus() { return {}; }
HWND GetParent(HWND) { return {}; }
BOOL InvalidateRect(HWND, const RECT*, BOOL) { return {}; }
BOOL UpdateWindow(HWND) { return {}; }
BOOL GetWindowRect(HWND, RECT*) { return {}; }
BOOL SetWindowPos(HWND, HWND, int, int, int, int, UINT) { return {}; }
int GetSystemMetrics(int) { return {}; }
int MessageBox(HWND, LPCSTR, LPCSTR, UINT) { return {}; }
BOOL PeekMessage(MSG*, HWND, UINT, UINT, UINT) { return {}; }
BOOL GetMessage(MSG*, HWND, UINT, UINT) { return {}; }
BOOL PostMessage(HWND, UINT, WPARAM, LPARAM) { return {}; }
BOOL TranslateMessage(const MSG*) { return {}; }
LRESULT DispatchMessage(const MSG*) { return {}; }
BOOL IsDialogMessage(HWND, MSG*) { return {}; }
HCURSOR LoadCursor(HINSTANCE, LPCSTR) { return {}; }
HCURSOR SetCursor(HCURSOR) { return {}; }
short GetKeyState(int) { return {}; }

namespace host {
void NoteProgramStart(const char*, UINT) {}
bool TerminalDesktopActive() { return false; }
void SetThreeDLook(bool) {}
}
namespace platform_test {
void UseTestDesktop() {}
void AnswerBoxes(const std::vector<int>&) {}
// A function-local static, made at the first call and kept for the whole process, so every call
// hands back a reference to the same list, empty at first.
std::vector<BoxRecord>& Boxes() { static std::vector<BoxRecord> v; return v; }
void PostAtEmptyPeek(int, HWND, UINT, WPARAM, LPARAM) {}
// Always 0, since PostAtEmptyPeek keeps nothing it is given.
int EmptyPeeks() { return 0; }
HCURSOR CurrentCursor() { return nullptr; }
}
