// Dialogs, windows, messages, message boxes, cursors and keys over user32.
#include <windows.h>

#include "platform/win32/w32.h"
#include "platform/win32/w32_text.h"

namespace w32 {

namespace {

HWND Window(void* window) { return static_cast<HWND>(window); }

// The callback of the dialog that runs; the program has one at a time.
DialogCallback dialogCallback = nullptr;

// Without a callback every message is left to the system's default dialog handling.
INT_PTR CALLBACK DialogProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) noexcept {
  return dialogCallback ? dialogCallback(window, message, wParam, lParam) : FALSE;
}

void ToMessage(const MSG& from, Message* to) {
  to->window = from.hwnd;
  to->message = from.message;
  to->wParam = from.wParam;
  to->lParam = from.lParam;
  to->time = from.time;
  to->x = from.pt.x;
  to->y = from.pt.y;
}

// Zero-initialised, so the MSG fields Message does not carry stay 0.
MSG FromMessage(const Message& from) {
  MSG to = {};
  to.hwnd = Window(from.window);
  to.message = from.message;
  to.wParam = from.wParam;
  to.lParam = from.lParam;
  to.time = from.time;
  to.pt.x = from.x;
  to.pt.y = from.y;
  return to;
}

}  // namespace

intptr_t RunDialog(const std::vector<uint8_t>& dialogTemplate, void* owner, DialogCallback callback) {
  // The previous callback is restored after the modal loop, so a dialog opened from another
  // dialog's callback hands control back to the outer one.
  DialogCallback outer = dialogCallback;
  dialogCallback = callback;
  INT_PTR result = DialogBoxIndirectParamW(GetModuleHandleW(nullptr),
                                           reinterpret_cast<const DLGTEMPLATE*>(dialogTemplate.data()),
                                           Window(owner), DialogProcedure, 0);
  dialogCallback = outer;
  return result;
}

bool EndDialog(void* dialog, intptr_t result) { return ::EndDialog(Window(dialog), result) != 0; }
void* DialogItem(void* dialog, int id) { return GetDlgItem(Window(dialog), id); }
int ControlId(void* window) { return GetDlgCtrlID(Window(window)); }

intptr_t Send(void* window, unsigned message, uintptr_t wParam, intptr_t lParam) {
  return SendMessageW(Window(window), message, wParam, lParam);
}

bool Post(void* window, unsigned message, uintptr_t wParam, intptr_t lParam) {
  return PostMessageW(Window(window), message, wParam, lParam) != 0;
}

bool SetText(void* window, const std::string& text) { return SetWindowTextW(Window(window), Wide(text).c_str()) != 0; }

std::string Text(void* window) {
  int length = GetWindowTextLengthW(Window(window));
  // One more character for the terminator; the reported length may exceed the text, so the buffer
  // is cut to what was copied.
  std::wstring buffer(length + 1, L'\0');
  int n = GetWindowTextW(Window(window), buffer.data(), length + 1);
  buffer.resize(n < 0 ? 0 : n);
  return Utf8(buffer.c_str());
}

std::string ClassName(void* window) {
  wchar_t name[64];
  // Class names longer than 63 characters come back cut short.
  int n = GetClassNameW(Window(window), name, 64);
  return n > 0 ? Utf8(name) : std::string();
}

bool Enable(void* window, bool enable) { return EnableWindow(Window(window), enable) != 0; }
bool IsEnabled(void* window) { return IsWindowEnabled(Window(window)) != 0; }
bool Show(void* window, int command) { return ShowWindow(Window(window), command) != 0; }
bool IsVisible(void* window) { return IsWindowVisible(Window(window)) != 0; }
void* SetFocus(void* window) { return ::SetFocus(Window(window)); }
void* Focus() { return GetFocus(); }
void* Parent(void* window) { return GetParent(Window(window)); }
bool Invalidate(void* window, bool erase) { return InvalidateRect(Window(window), nullptr, erase) != 0; }
bool Update(void* window) { return UpdateWindow(Window(window)) != 0; }

bool WindowRect(void* window, int32_t rect[4]) {
  RECT r;
  if (!GetWindowRect(Window(window), &r)) return false;
  // Screen coordinates in the order left, top, right, bottom.
  rect[0] = r.left;
  rect[1] = r.top;
  rect[2] = r.right;
  rect[3] = r.bottom;
  return true;
}

bool SetPosition(void* window, void* after, int x, int y, int cx, int cy, unsigned flags) {
  return SetWindowPos(Window(window), Window(after), x, y, cx, cy, flags) != 0;
}

int SystemMetric(int index) { return GetSystemMetrics(index); }

std::string UiFont() {
  NONCLIENTMETRICSW metrics = {};
  metrics.cbSize = sizeof metrics;
  if (!SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0)) return "";
  // The face of the font the system uses for message boxes; empty when the query fails.
  return Utf8(metrics.lfMessageFont.lfFaceName);
}

int ShowMessageBox(void* owner, const std::string& text, const std::string& title, unsigned style) {
  return MessageBoxW(Window(owner), Wide(text).c_str(), Wide(title).c_str(), style);
}

bool Peek(Message* msg, void* window, unsigned first, unsigned last, bool remove) {
  MSG m;
  // msg may be null to test for a message without receiving it.
  if (!PeekMessageW(&m, Window(window), first, last, remove ? PM_REMOVE : PM_NOREMOVE)) return false;
  if (msg) ToMessage(m, msg);
  return true;
}

bool Next(Message* msg, void* window, unsigned first, unsigned last) {
  MSG m;
  BOOL got = GetMessageW(&m, Window(window), first, last);
  // GetMessageW gives 0 for WM_QUIT and -1 for an error; both end as false.
  if (got <= 0) return false;
  if (msg) ToMessage(m, msg);
  return true;
}

bool Translate(const Message& msg) {
  MSG m = FromMessage(msg);
  return ::TranslateMessage(&m) != 0;
}

intptr_t Dispatch(const Message& msg) {
  MSG m = FromMessage(msg);
  return DispatchMessageW(&m);
}

bool HandledByDialog(void* dialog, Message* msg) {
  MSG m = FromMessage(*msg);
  // Works on a copy; the caller's message is not written back.
  return IsDialogMessageW(Window(dialog), &m) != 0;
}

namespace {

IdleCallback idleCallback = nullptr;
IdleCallback dialogWatcher = nullptr;
HHOOK watchHook = nullptr;

LRESULT CALLBACK WatchProcedure(int code, WPARAM wParam, LPARAM lParam) noexcept {
  const CWPRETSTRUCT* call = reinterpret_cast<const CWPRETSTRUCT*>(lParam);
  // WH_CALLWNDPROCRET runs after the window procedure returns, so the watcher sees a dialog whose
  // procedure has already handled WM_INITDIALOG; the chain is always passed on.
  if (code == HC_ACTION && call->message == WM_INITDIALOG && dialogWatcher != nullptr) dialogWatcher(call->hwnd);
  return CallNextHookEx(watchHook, code, wParam, lParam);
}

LRESULT CALLBACK IdleOwnerProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) noexcept {
  // A modal loop sends WM_ENTERIDLE to its owner before waiting; MSGF_DIALOGBOX marks a dialog or
  // message box loop, and lParam is that window.
  if (message == WM_ENTERIDLE && wParam == MSGF_DIALOGBOX && idleCallback != nullptr) {
    idleCallback(reinterpret_cast<void*>(lParam));
    return 0;
  }
  return DefWindowProcW(window, message, wParam, lParam);
}

}  // namespace

void* IdleOwner(IdleCallback callback) {
  // One owner window is made per process and reused; only the callback changes on later calls.
  static HWND owner = nullptr;
  idleCallback = callback;
  if (owner != nullptr) return owner;
  WNDCLASSW windowClass = {};
  windowClass.lpfnWndProc = IdleOwnerProcedure;
  windowClass.hInstance = GetModuleHandleW(nullptr);
  windowClass.lpszClassName = L"KorvexIdleOwner";
  if (RegisterClassW(&windowClass) == 0) return nullptr;
  // A zero-sized popup without WS_VISIBLE, never shown; it exists only to receive its dialogs'
  // idle notices.
  owner = CreateWindowExW(0, windowClass.lpszClassName, L"", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr,
                          windowClass.hInstance, nullptr);
  return owner;
}

void WatchDialogs(IdleCallback callback) {
  dialogWatcher = callback;
  // The hook, limited to this thread, is installed by the first non-null callback and removed by a
  // null one; swapping callbacks while hooked keeps the same hook.
  if (callback != nullptr && watchHook == nullptr) {
    watchHook = SetWindowsHookExW(WH_CALLWNDPROCRET, WatchProcedure, nullptr, GetCurrentThreadId());
  } else if (callback == nullptr && watchHook != nullptr) {
    UnhookWindowsHookEx(watchHook);
    watchHook = nullptr;
  }
}

bool IsWindow(void* window) { return window != nullptr && ::IsWindow(Window(window)) != 0; }

uint32_t Style(void* window) { return static_cast<uint32_t>(GetWindowLongW(Window(window), GWL_STYLE)); }

std::vector<void*> Children(void* dialog) {
  std::vector<void*> children;
  // Direct children only, in z-order from the top.
  for (HWND c = GetWindow(Window(dialog), GW_CHILD); c != nullptr; c = GetWindow(c, GW_HWNDNEXT)) children.push_back(c);
  return children;
}

void* ChildAt(void* dialog, int32_t screenX, int32_t screenY, int32_t* clientX, int32_t* clientY) {
  POINT p = {screenX, screenY};
  ScreenToClient(Window(dialog), &p);
  // Hidden and disabled controls are passed over; a point over no control returns the dialog
  // itself.
  HWND child = ChildWindowFromPointEx(Window(dialog), p, CWP_SKIPINVISIBLE | CWP_SKIPDISABLED);
  if (child == nullptr) return nullptr;
  POINT q = {screenX, screenY};
  // The returned coordinates are relative to the found window; clientX and clientY must be valid
  // whenever one is found.
  ScreenToClient(child, &q);
  *clientX = q.x;
  *clientY = q.y;
  return child;
}

unsigned ScanCode(unsigned virtualKey) { return MapVirtualKeyW(virtualKey, MAPVK_VK_TO_VSC); }

void SetShiftDown(bool down) {
  BYTE keys[256];
  if (!GetKeyboardState(keys)) return;
  BYTE state = down ? 0x80 : 0;
  // The high bit marks a key as down; only this thread's key state changes, not the physical
  // keyboard.
  keys[VK_SHIFT] = state;
  keys[VK_LSHIFT] = state;
  SetKeyboardState(keys);
}

// Milliseconds since the system started; the 64-bit count does not wrap around.
uint64_t Milliseconds() { return GetTickCount64(); }

// A null instance selects the system's predefined cursors by number.
void* LoadSystemCursor(int id) { return LoadCursorW(nullptr, MAKEINTRESOURCEW(id)); }
void* SetCursor(void* cursor) { return ::SetCursor(static_cast<HCURSOR>(cursor)); }
short KeyState(int virtualKey) { return GetKeyState(virtualKey); }

}  // namespace w32
