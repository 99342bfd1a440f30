// Windows: the handle table, texts, visibility, enabling, focus, geometry
// and the default handling of messages.
//
// Handles are counted up from a fixed start and never reused, so a handle
// kept after its window was destroyed is recognised as dead instead of
// reaching some newer window.
#include <algorithm>
#include <cstring>

#include "platform/common/desktop/desktop.h"
#include "platform/common/desktop/front_end.h"

namespace desktop {

namespace {

// A handle's number is FIRST_HANDLE + index × HANDLE_STEP, so index 2 gives 0x108.
constexpr uintptr_t FIRST_HANDLE = 0x0100;
constexpr uintptr_t HANDLE_STEP = 4;
// Every window made so far, indexed by its handle's number (null once
// destroyed): a run looks its few windows up after every write, and an index
// costs nothing. A program makes a few windows per message box, no more.
struct WindowTable {
  std::vector<std::unique_ptr<Window>> windows;
  std::vector<HWND> dialogs;
  uintptr_t nextHandle = FIRST_HANDLE;
  HWND focus = nullptr;
  // Live windows whose needsPaint is set (hidden ones included).
  size_t paintsPending = 0;
  // Increased on every Invalidate, even for a window already pending, so a change can be noticed
  // even when paintsPending does not move.
  unsigned long paintGeneration = 0;
};
// One global table holds all windows. ResetWindows replaces the whole table.
WindowTable table;

bool HasFrame(const Window* dialog) {
  return (dialog->style & (WS_BORDER | WS_CAPTION | DS_MODALFRAME)) != 0;
}

// What a dialog's children lose when their dialog goes: the focus.
void ForgetFocusIn(HWND window) {
  if (table.focus == nullptr) return;
  if (table.focus == window) {
    table.focus = nullptr;
    return;
  }
  Window* f = FindWindow(table.focus);
  if (f == nullptr || f->parent == window) table.focus = nullptr;
}

}  // namespace

Window* FindWindow(HWND handle) {
  if (handle == nullptr) return nullptr;
  uintptr_t number = reinterpret_cast<uintptr_t>(handle);
  // Null, numbers below the start and numbers off the step are rejected. For example, 0x102 gives
  // null.
  if (number < FIRST_HANDLE || (number - FIRST_HANDLE) % HANDLE_STEP != 0) return nullptr;
  size_t index = (number - FIRST_HANDLE) / HANDLE_STEP;
  // A slot past the end, or one reset by DestroyWindow, gives null.
  return index < table.windows.size() ? table.windows[index].get() : nullptr;
}

Window* NewWindow(WindowKind kind, WNDPROC proc) {
  auto window = std::make_unique<Window>();
  window->handle = reinterpret_cast<HWND>(table.nextHandle);
  table.nextHandle += HANDLE_STEP;
  window->kind = kind;
  window->proc = proc;
  Window* w = window.get();
  // The table's size always equals the number of handles issued since the last reset, so this
  // index is the current size and the resize grows the table by one.
  size_t index = (reinterpret_cast<uintptr_t>(w->handle) - FIRST_HANDLE) / HANDLE_STEP;
  if (table.windows.size() <= index) table.windows.resize(index + 1);
  table.windows[index] = std::move(window);
  // Only dialogs are listed, so ActiveDialog and InvalidateRect with a null window look at dialogs
  // alone.
  if (kind == WindowKind::Dialog) table.dialogs.push_back(w->handle);
  return w;
}

const std::vector<HWND>& Dialogs() { return table.dialogs; }

HWND ActiveDialog() {
  // The newest dialog wins, provided it has not ended and is visible.
  for (auto it = table.dialogs.rbegin(); it != table.dialogs.rend(); ++it) {
    Window* d = FindWindow(*it);
    if (d != nullptr && !d->ended && IsVisibleWindow(d)) return *it;
  }
  return nullptr;
}

// Every window is destroyed without WM_DESTROY, the focus becomes null, and handle numbering
// starts again at FIRST_HANDLE.
void ResetWindows() { table = WindowTable(); }

RECT ClientRectOnScreen(const Window* dialog) {
  RECT r = dialog->rect;
  // Only framed dialogs lose the frame insets. In an unframed dialog the client area is the whole
  // rectangle.
  if (HasFrame(dialog)) {
    r.left += FRAME_LEFT;
    r.top += FRAME_TOP;
    r.right -= FRAME_RIGHT;
    r.bottom -= FRAME_BOTTOM;
  }
  return r;
}

RECT ScreenRect(const Window* window) {
  // A dialog's rectangle is already in screen coordinates; a control's is relative to its dialog's
  // client area. For example, client origin (12,3) and control (4,2)-(20,3) give (16,5)-(32,6).
  if (window->kind == WindowKind::Dialog) return window->rect;
  RECT r = window->rect;
  // A control whose parent is gone keeps its own rectangle unchanged.
  if (const Window* dialog = FindWindow(window->parent)) {
    RECT client = ClientRectOnScreen(dialog);
    r.left += client.left;
    r.right += client.left;
    r.top += client.top;
    r.bottom += client.top;
  }
  return r;
}

bool IsVisibleWindow(const Window* window) {
  if ((window->style & WS_VISIBLE) == 0) return false;
  const Window* parent = FindWindow(window->parent);
  // Checks one level only: the window's own WS_VISIBLE and its parent's. A window with no live
  // parent counts as visible on its own flag.
  return parent == nullptr || (parent->style & WS_VISIBLE) != 0;
}

void Invalidate(Window* window) {
  // paintsPending counts windows, not calls, so it rises only when needsPaint goes from false to
  // true.
  if (!window->needsPaint) table.paintsPending++;
  window->needsPaint = true;
  table.paintGeneration++;
}

void Validate(Window* window) {
  // Mirrors Invalidate, keeping paintsPending equal to the number of live windows that need
  // painting.
  if (window->needsPaint) table.paintsPending--;
  window->needsPaint = false;
}

bool PaintsPending() { return table.paintsPending != 0; }

unsigned long PaintGeneration() { return table.paintGeneration; }

LRESULT DefaultWindowProc(HWND handle, UINT message, WPARAM wParam, LPARAM lParam) {
  Window* w = FindWindow(handle);
  if (w == nullptr) return 0;
  switch (message) {
    case WM_SETTEXT: {
      std::string previous = w->text;
      w->text = lParam != 0 ? reinterpret_cast<const char*>(lParam) : "";
      Invalidate(w);
      // The front-end is told only after the text is stored, with the previous text, so it can
      // compare the two.
      CurrentFrontEnd().TextChanged(handle, previous);
      return TRUE;
    }
    case WM_GETTEXT: {
      char* buffer = reinterpret_cast<char*>(lParam);
      if (buffer == nullptr || wParam == 0) return 0;
      // Copies at most wParam - 1 bytes and always terminates: "Hello" with wParam 4 gives "Hel"
      // and returns 3.
      size_t n = std::min(w->text.size(), static_cast<size_t>(wParam) - 1);
      std::memcpy(buffer, w->text.data(), n);
      buffer[n] = '\0';
      return static_cast<LRESULT>(n);
    }
    case WM_GETTEXTLENGTH:
      return static_cast<LRESULT>(w->text.size());
    case WM_PAINT:
      // Validated before the front-end paints, so an Invalidate made while painting leaves the
      // window pending again.
      desktop::Validate(w);
      CurrentFrontEnd().Paint(handle);
      return 0;
    case WM_SETCURSOR:
      // The class cursor of every window here is the arrow.
      SetCursor(ArrowCursor());
      return TRUE;
    default:
      return 0;
  }
}

std::string DisplayText(const Window* window, int* mnemonicIndex) {
  if (mnemonicIndex != nullptr) *mnemonicIndex = -1;
  // Only buttons, and statics without SS_NOPREFIX, treat & as a prefix. Edits and other kinds show
  // their text as it is.
  bool prefixes = window->kind == WindowKind::Button ||
                  (window->kind == WindowKind::Static && (window->style & SS_NOPREFIX) == 0);
  if (!prefixes) return window->text;
  std::string out;
  const std::string& t = window->text;
  for (size_t i = 0; i < t.size(); i++) {
    // "&&" shows one &, and the first other & marks the next character. "A&&B&C" shows "A&BC" with
    // mnemonic index 3. A trailing & is kept.
    if (t[i] == '&' && i + 1 < t.size()) {
      i++;
      if (t[i] != '&' && mnemonicIndex != nullptr && *mnemonicIndex < 0) {
        *mnemonicIndex = static_cast<int>(out.size());
      }
    }
    out += t[i];
  }
  return out;
}

char MnemonicOf(const Window* window) {
  if (window->kind == WindowKind::Edit) return 0;
  int index = -1;
  std::string shown = DisplayText(window, &index);
  // Returns the character as shown, without changing its case, or 0 when there is no mnemonic.
  return index < 0 ? 0 : shown[static_cast<size_t>(index)];
}

}  // namespace desktop

using desktop::FindWindow;
using desktop::Window;
using desktop::WindowKind;

// ---------------------------------------------------------------------------
// The window calls of the platform interface
// ---------------------------------------------------------------------------

HWND GetDlgItem(HWND dialog, int id) {
  Window* d = FindWindow(dialog);
  if (d == nullptr) return nullptr;
  // Only direct children are searched, and the first one whose ID matches is returned.
  for (HWND child : d->children) {
    Window* c = FindWindow(child);
    // IDs are 16-bit in the template: -1 and 65535 name the same control.
    if (c != nullptr && static_cast<WORD>(c->id) == static_cast<WORD>(id)) return child;
  }
  return nullptr;
}

int GetDlgCtrlID(HWND window) {
  Window* w = FindWindow(window);
  // Dialogs and dead handles give 0.
  return w == nullptr || w->kind == WindowKind::Dialog ? 0 : w->id;
}

LRESULT SendMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  Window* w = FindWindow(window);
  if (w == nullptr) return 0;
  // The procedure is called at once, on the caller's stack. Nothing is queued.
  return w->proc(window, message, wParam, lParam);
}

LRESULT SendDlgItemMessage(HWND dialog, int id, UINT message, WPARAM wParam, LPARAM lParam) {
  // A missing control makes GetDlgItem return null, and SendMessage then returns 0.
  return SendMessage(GetDlgItem(dialog, id), message, wParam, lParam);
}

BOOL SetWindowText(HWND window, LPCSTR text) {
  if (FindWindow(window) == nullptr) return FALSE;
  return SendMessage(window, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text != nullptr ? text : "")) != 0;
}

int GetWindowText(HWND window, LPSTR buffer, int size) {
  if (buffer == nullptr || size <= 0) return 0;
  // The buffer is cleared first, so a dead handle leaves an empty string.
  buffer[0] = '\0';
  return static_cast<int>(SendMessage(window, WM_GETTEXT, static_cast<WPARAM>(size), reinterpret_cast<LPARAM>(buffer)));
}

BOOL SetDlgItemText(HWND dialog, int id, LPCSTR text) { return SetWindowText(GetDlgItem(dialog, id), text); }

UINT GetDlgItemText(HWND dialog, int id, LPSTR buffer, int size) {
  return static_cast<UINT>(GetWindowText(GetDlgItem(dialog, id), buffer, size));
}

BOOL EnableWindow(HWND window, BOOL enable) {
  Window* w = FindWindow(window);
  if (w == nullptr) return FALSE;
  BOOL wasDisabled = (w->style & WS_DISABLED) != 0;
  // Nothing is sent when the state does not change. The return value is the previous disabled
  // state, not success.
  if (static_cast<bool>(enable) == !wasDisabled) return wasDisabled;
  if (enable) {
    w->style &= ~static_cast<DWORD>(WS_DISABLED);
  } else {
    w->style |= WS_DISABLED;
    w->pressed = false;
    // A disabled window cannot keep the keyboard focus.
    HWND f = GetFocus();
    // When a dialog is disabled, focus on one of its children is dropped as well.
    if (f == window || (f != nullptr && GetParent(f) == window && w->kind == WindowKind::Dialog)) SetFocus(nullptr);
  }
  desktop::Invalidate(w);
  SendMessage(window, WM_ENABLE, enable ? TRUE : FALSE, 0);
  return wasDisabled;
}

BOOL IsWindowEnabled(HWND window) {
  Window* w = FindWindow(window);
  return w != nullptr && (w->style & WS_DISABLED) == 0;
}

BOOL ShowWindow(HWND window, int command) {
  Window* w = FindWindow(window);
  if (w == nullptr) return FALSE;
  BOOL wasVisible = (w->style & WS_VISIBLE) != 0;
  // Every command other than SW_HIDE shows the window.
  bool show = command != SW_HIDE;
  // As with EnableWindow, returns the previous visibility without sending WM_SHOWWINDOW when
  // nothing changes.
  if (show == static_cast<bool>(wasVisible)) return wasVisible;
  if (show) {
    w->style |= WS_VISIBLE;
  } else {
    w->style &= ~static_cast<DWORD>(WS_VISIBLE);
    w->pressed = false;
    HWND f = GetFocus();
    if (f == window || (f != nullptr && GetParent(f) == window && w->kind == WindowKind::Dialog)) SetFocus(nullptr);
  }
  desktop::Invalidate(w);
  // What was under a hidden control must be drawn again.
  if (Window* parent = FindWindow(w->parent)) desktop::Invalidate(parent);
  SendMessage(window, WM_SHOWWINDOW, show ? TRUE : FALSE, 0);
  return wasVisible;
}

BOOL IsWindowVisible(HWND window) {
  Window* w = FindWindow(window);
  return w != nullptr && desktop::IsVisibleWindow(w);
}

HWND SetFocus(HWND window) {
  HWND previous = desktop::table.focus;
  Window* w = nullptr;
  if (window != nullptr) {
    w = FindWindow(window);
    // Refusing a dead or disabled window returns null and leaves the focus where it was.
    if (w == nullptr || (w->style & WS_DISABLED) != 0) return nullptr;
  }
  if (window == previous) return previous;
  desktop::table.focus = window;
  // WM_KILLFOCUS goes to the old window before WM_SETFOCUS goes to the new one. Each message
  // carries the other window's handle.
  if (previous != nullptr) SendMessage(previous, WM_KILLFOCUS, reinterpret_cast<WPARAM>(window), 0);
  if (window != nullptr) SendMessage(window, WM_SETFOCUS, reinterpret_cast<WPARAM>(previous), 0);
  // The focused push button is the default one while it has the focus.
  for (HWND h : {previous, window}) {
    Window* c = FindWindow(h);
    if (c == nullptr || c->kind == WindowKind::Dialog) continue;
    if (Window* dialog = FindWindow(c->parent)) {
      // The dialog remembers which of its controls last got the focus. UpdateDefaultLook runs for
      // the dialogs of both the old and the new focus.
      if (h == window) dialog->lastFocus = window;
      desktop::UpdateDefaultLook(dialog);
    }
  }
  return previous;
}

HWND GetFocus() { return desktop::table.focus; }

HWND GetParent(HWND window) {
  Window* w = FindWindow(window);
  if (w == nullptr) return nullptr;
  // A dialog's parent is its owner, and a control's parent is its dialog.
  return w->kind == WindowKind::Dialog ? w->owner : w->parent;
}

BOOL InvalidateRect(HWND window, const RECT*, BOOL) {
  // A null window invalidates every dialog and each of its children. The rectangle and erase
  // arguments are ignored.
  if (window == nullptr) {
    for (HWND d : desktop::Dialogs()) {
      Window* dialog = FindWindow(d);
      desktop::Invalidate(dialog);
      for (HWND c : dialog->children) desktop::Invalidate(FindWindow(c));
    }
    return TRUE;
  }
  Window* w = FindWindow(window);
  if (w == nullptr) return FALSE;
  desktop::Invalidate(w);
  return TRUE;
}

BOOL UpdateWindow(HWND window) {
  Window* w = FindWindow(window);
  if (w == nullptr) return FALSE;
  // Paints the window first, then its direct children in order. Windows that do not need painting
  // are skipped.
  std::vector<HWND> order = {window};
  order.insert(order.end(), w->children.begin(), w->children.end());
  for (HWND h : order) {
    Window* x = FindWindow(h);
    if (x != nullptr && x->needsPaint) {
      desktop::Validate(x);
      SendMessage(h, WM_PAINT, 0, 0);
    }
  }
  return TRUE;
}

BOOL GetWindowRect(HWND window, RECT* rect) {
  Window* w = FindWindow(window);
  if (w == nullptr || rect == nullptr) return FALSE;
  *rect = desktop::ScreenRect(w);
  return TRUE;
}

BOOL SetWindowPos(HWND window, HWND, int x, int y, int cx, int cy, UINT flags) {
  Window* w = FindWindow(window);
  if (w == nullptr) return FALSE;
  RECT& r = w->rect;
  // The size is applied first, then the move keeps that width and height. Negative sizes become 0,
  // and the z-order argument is ignored.
  if ((flags & SWP_NOSIZE) == 0) {
    r.right = r.left + std::max(cx, 0);
    r.bottom = r.top + std::max(cy, 0);
  }
  if ((flags & SWP_NOMOVE) == 0) {
    LONG width = r.right - r.left;
    LONG height = r.bottom - r.top;
    r.left = x;
    r.top = y;
    r.right = x + width;
    r.bottom = y + height;
  }
  desktop::Invalidate(w);
  if (Window* parent = FindWindow(w->parent)) desktop::Invalidate(parent);
  return TRUE;
}

int GetSystemMetrics(int index) {
  switch (index) {
    case SM_CXSCREEN:
      // The screen size is the front-end's columns and rows times the cell size. Every other
      // metric is 0.
      return desktop::CurrentFrontEnd().Columns() * desktop::CELL_WIDTH;
    case SM_CYSCREEN:
      return desktop::CurrentFrontEnd().Rows() * desktop::CELL_HEIGHT;
    default:
      return 0;
  }
}

BOOL DestroyWindow(HWND window) {
  Window* w = FindWindow(window);
  if (w == nullptr) return FALSE;
  // The focus is dropped before WM_DESTROY, so the procedure never sees a focus on its own dying
  // window.
  desktop::ForgetFocusIn(window);
  SendMessage(window, WM_DESTROY, 0, 0);
  // The procedure may have destroyed it already.
  w = FindWindow(window);
  if (w == nullptr) return TRUE;
  // A copy is iterated because each recursive DestroyWindow erases the child from its parent's
  // list.
  std::vector<HWND> children = w->children;
  for (HWND child : children) DestroyWindow(child);
  if (Window* parent = FindWindow(w->parent)) {
    auto& siblings = parent->children;
    siblings.erase(std::remove(siblings.begin(), siblings.end(), window), siblings.end());
    if (parent->lastFocus == window) parent->lastFocus = nullptr;
  }
  auto& list = desktop::table.dialogs;
  list.erase(std::remove(list.begin(), list.end(), window), list.end());
  // Validate keeps paintsPending right before the slot is reset. After the reset, FindWindow
  // returns null for this handle.
  desktop::Validate(w);
  desktop::table.windows[(reinterpret_cast<uintptr_t>(window) - desktop::FIRST_HANDLE) / desktop::HANDLE_STEP].reset();
  return TRUE;
}
