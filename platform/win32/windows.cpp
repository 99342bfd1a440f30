// The window calls over user32: the real dialog, controls, message boxes,
// the message queue, cursors and keys.
//
// The program's handles are the system's. Texts are ANSI in the program and
// UTF-16 at user32. Control messages that Windows 3.x numbered from WM_USER
// (BM_*, EM_*) have other numbers in Win32, and one WM_USER+n number means a
// different message for a button, an edit field and a dialog, so the class
// of the window chooses the translation.
//
// No abort may unwind through user32's frames: the dialog procedure is
// called through an edge that catches whatever the program throws, ends the
// dialog, and throws it again once DialogBoxIndirect has returned into our
// own code.
#include <exception>
#include <string>
#include <vector>

#include "platform/common/host.h"
#include "platform/win32/dialog_template32.h"
#include "platform/win32/script.h"
#include "platform/win32/w32.h"
#include "platform/winapi.h"

namespace {

// Win32's numbers of the Windows 3.x button and edit messages.
constexpr unsigned WIN32_BM_FIRST = 0x00F0;  // BM_GETCHECK ... BM_SETSTYLE follow in order
constexpr unsigned WIN32_EM_GETSEL = 0x00B0;
constexpr unsigned WIN32_EM_SETSEL = 0x00B1;
constexpr unsigned WIN32_EM_LIMITTEXT = 0x00C5;
// What a modal loop about to wait for input sends its owner.
constexpr unsigned WIN32_WM_ENTERIDLE = 0x0121;
// How long PeekMessage trusts an empty queue (see there): a tick of the
// system clock.
constexpr uint64_t QUEUE_LOOK_INTERVAL_MS = 10;

void* Handle(HWND window) { return static_cast<void*>(window); }
HWND Window(void* window) { return static_cast<HWND>(window); }

DLGPROC dialogProc = nullptr;
std::exception_ptr pendingAbort;

intptr_t DialogEdge(void* window, unsigned message, uintptr_t wParam, intptr_t lParam) noexcept {
  if (dialogProc == nullptr || pendingAbort) return FALSE;
  // The dialog's loop, or that of a message box it owns, waits for input.
  if (message == WIN32_WM_ENTERIDLE && scripted::Running()) {
    scripted::Idle(Window(reinterpret_cast<void*>(lParam)));
    return TRUE;
  }
  try {
    intptr_t result = dialogProc(Window(window), message, wParam, lParam);
    if (message == WM_INITDIALOG) scripted::DialogStarted(Window(window));
    return result;
  } catch (...) {
    pendingAbort = std::current_exception();
    w32::EndDialog(window, -1);
    return TRUE;
  }
}

// A message the program numbered as Windows 3.x did, in Win32's numbers.
void ToWin32Numbers(HWND window, UINT* message, WPARAM* wParam, LPARAM* lParam) {
  if (*message < WM_USER || *message > WM_USER + 0x30) return;
  std::string kind = w32::ClassName(Handle(window));
  if (lstrcmpi(kind.c_str(), "Button") == 0 && *message <= BM_SETSTYLE) {
    *message = WIN32_BM_FIRST + (*message - WM_USER);
  } else if (lstrcmpi(kind.c_str(), "Edit") == 0) {
    if (*message == EM_GETSEL) {
      *message = WIN32_EM_GETSEL;
    } else if (*message == EM_SETSEL) {
      // Windows 3.x: start and end in lParam's words; -1 as an end is 0xFFFF.
      *message = WIN32_EM_SETSEL;
      WORD start = LOWORD(*lParam);
      WORD end = HIWORD(*lParam);
      *wParam = start == 0xFFFF ? static_cast<WPARAM>(-1) : start;
      *lParam = end == 0xFFFF ? -1 : end;
    } else if (*message == EM_LIMITTEXT) {
      *message = WIN32_EM_LIMITTEXT;
    }
  }
}

void ToMSG(const w32::Message& from, MSG* to) {
  *to = MSG{Window(from.window), from.message, from.wParam, from.lParam, from.time, {from.x, from.y}};
}

w32::Message FromMSG(const MSG& from) {
  return w32::Message{Handle(from.hwnd), from.message, from.wParam, from.lParam, from.time, from.pt.x, from.pt.y};
}

}  // namespace

int DialogBoxIndirect(HINSTANCE, const void* dialogTemplate, HWND owner, DLGPROC procedure) {
  std::vector<uint8_t> win32Template;
  if (procedure == nullptr || !host::Win32DialogTemplate(dialogTemplate, w32::UiFont(), &win32Template)) return -1;
  DLGPROC outer = dialogProc;
  dialogProc = procedure;
  intptr_t result = w32::RunDialog(win32Template, Handle(scripted::OwnerFor(owner)), DialogEdge);
  dialogProc = outer;
  scripted::DialogEnded(static_cast<int>(result));
  if (pendingAbort) {
    std::exception_ptr abort = pendingAbort;
    pendingAbort = nullptr;
    std::rethrow_exception(abort);
  }
  return static_cast<int>(result);
}

// The program shows no modeless dialog on this host.
HWND CreateDialogIndirect(HINSTANCE, const void*, HWND, DLGPROC) { return nullptr; }

BOOL EndDialog(HWND dialog, int result) { return w32::EndDialog(Handle(dialog), result); }
BOOL DestroyWindow(HWND) { return FALSE; }

HWND GetDlgItem(HWND dialog, int id) { return Window(w32::DialogItem(Handle(dialog), id)); }
int GetDlgCtrlID(HWND window) { return w32::ControlId(Handle(window)); }

BOOL SetDlgItemText(HWND dialog, int id, LPCSTR text) { return SetWindowText(GetDlgItem(dialog, id), text); }

UINT GetDlgItemText(HWND dialog, int id, LPSTR buffer, int size) {
  return static_cast<UINT>(GetWindowText(GetDlgItem(dialog, id), buffer, size));
}

LRESULT SendDlgItemMessage(HWND dialog, int id, UINT message, WPARAM wParam, LPARAM lParam) {
  return SendMessage(GetDlgItem(dialog, id), message, wParam, lParam);
}

LRESULT SendMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  ToWin32Numbers(window, &message, &wParam, &lParam);
  return w32::Send(Handle(window), message, wParam, lParam);
}

BOOL SetWindowText(HWND window, LPCSTR text) {
  if (!scripted::Running()) return w32::SetText(Handle(window), host::Text(text));
  std::string previous = w32::Text(Handle(window));
  BOOL done = w32::SetText(Handle(window), host::Text(text));
  scripted::TextChanged(window, previous);
  return done;
}

int GetWindowText(HWND window, LPSTR buffer, int size) {
  return host::CopyOut(std::string(w32::Text(Handle(window))), buffer, size);
}

BOOL EnableWindow(HWND window, BOOL enable) { return w32::Enable(Handle(window), enable != FALSE); }
BOOL IsWindowEnabled(HWND window) { return w32::IsEnabled(Handle(window)); }
BOOL ShowWindow(HWND window, int command) { return w32::Show(Handle(window), command); }
BOOL IsWindowVisible(HWND window) { return w32::IsVisible(Handle(window)); }
HWND SetFocus(HWND window) { return Window(w32::SetFocus(Handle(window))); }
HWND GetFocus() { return Window(w32::Focus()); }
HWND GetParent(HWND window) { return Window(w32::Parent(Handle(window))); }
BOOL InvalidateRect(HWND window, const RECT*, BOOL erase) { return w32::Invalidate(Handle(window), erase != FALSE); }
BOOL UpdateWindow(HWND window) { return w32::Update(Handle(window)); }

BOOL GetWindowRect(HWND window, RECT* rect) {
  int32_t r[4];
  if (rect == nullptr || !w32::WindowRect(Handle(window), r)) return FALSE;
  *rect = RECT{r[0], r[1], r[2], r[3]};
  return TRUE;
}

BOOL SetWindowPos(HWND window, HWND after, int x, int y, int cx, int cy, UINT flags) {
  return w32::SetPosition(Handle(window), Handle(after), x, y, cx, cy, flags);
}

int GetSystemMetrics(int index) { return w32::SystemMetric(index); }

int MessageBox(HWND owner, LPCSTR text, LPCSTR title, UINT style) {
  if (unattended::Running()) return unattended::MessageBox(text, style);
  if (scripted::Running()) return scripted::MessageBox(owner, text, title, style);
  return w32::ShowMessageBox(Handle(owner), host::Text(text ? text : ""), host::Text(title ? title : ""),
                         style);
}

// The unzip run drains the queue after every 2048 bytes it writes, and each
// look at the system's queue is a round trip to the window server (some
// 30 microseconds under Wine: two thirds of a run's time). So once the queue
// has been found empty, it is looked at again only when a tick of the
// system clock has passed: input and painting wait at most that long, and
// a drain that finds messages goes on until the queue is empty, as ever.
// A script may post its next input whenever a drain finds the queue empty;
// then the queue is looked at again at once.
BOOL PeekMessage(MSG* msg, HWND window, UINT first, UINT last, UINT remove) {
  static bool foundEmpty = false;
  static uint64_t foundEmptyAt = 0;
  uint64_t now = w32::Milliseconds();
  bool take = (remove & PM_REMOVE) != 0;
  w32::Message m;
  bool found = false;
  if (!foundEmpty || now - foundEmptyAt >= QUEUE_LOOK_INTERVAL_MS) {
    found = w32::Peek(&m, Handle(window), first, last, take);
    if (!found) {
      foundEmpty = true;
      foundEmptyAt = now;
    }
  }
  if (!found && scripted::InputOnEmptyQueue()) found = w32::Peek(&m, Handle(window), first, last, take);
  if (!found) return FALSE;
  foundEmpty = false;
  if (msg) ToMSG(m, msg);
  return TRUE;
}

BOOL GetMessage(MSG* msg, HWND window, UINT first, UINT last) {
  w32::Message m;
  if (!w32::Next(&m, Handle(window), first, last)) return FALSE;
  if (msg) ToMSG(m, msg);
  return TRUE;
}

BOOL PostMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  ToWin32Numbers(window, &message, &wParam, &lParam);
  return w32::Post(Handle(window), message, wParam, lParam);
}

BOOL TranslateMessage(const MSG* msg) { return msg ? w32::Translate(FromMSG(*msg)) : FALSE; }
LRESULT DispatchMessage(const MSG* msg) { return msg ? w32::Dispatch(FromMSG(*msg)) : 0; }

BOOL IsDialogMessage(HWND dialog, MSG* msg) {
  if (msg == nullptr) return FALSE;
  w32::Message m = FromMSG(*msg);
  return w32::HandledByDialog(Handle(dialog), &m);
}

// The program asks only for the system's cursors, by number.
HCURSOR LoadCursor(HINSTANCE, LPCSTR name) {
  return static_cast<HCURSOR>(w32::LoadSystemCursor(static_cast<int>(reinterpret_cast<uintptr_t>(name))));
}

HCURSOR SetCursor(HCURSOR cursor) {
  HCURSOR previous = static_cast<HCURSOR>(w32::SetCursor(cursor));
  scripted::CursorChanged(cursor);
  return previous;
}
short GetKeyState(int virtualKey) { return w32::KeyState(virtualKey); }
