// The dialog manager: dialogs made from templates, the modal loop, and the
// keyboard interface every dialog shares (IsDialogMessage): Tab and
// Shift+Tab over the tab stops, Enter for the default push button, Esc for
// IDCANCEL, "&" mnemonics.
#include <cstring>

#include "platform/common/desktop/desktop.h"
#include "platform/common/desktop/dialog_template.h"
#include "platform/common/desktop/front_end.h"

namespace desktop {

namespace {

LRESULT DialogWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
// The next (or previous) visible, enabled tab-stop control after `from`
// (0: from the start), wrapping; 0 when there is none.
HWND NextTabStop(const Window* dialog, HWND from, bool backwards);
// Gives a control the focus as the keyboard does: an edit field gets its
// whole text selected.
void FocusControl(HWND control);
// The ID that Enter stands for now: the focused push button's, else the
// default ID.
int EnterId(const Window* dialog);

bool HasFrame(DWORD style) { return (style & (WS_BORDER | WS_CAPTION | DS_MODALFRAME)) != 0; }

LONG Pixels(int dialogUnits) { return static_cast<LONG>(dialogUnits) * PIXELS_PER_DIALOG_UNIT; }

// Upper case of ASCII letters, for matching mnemonics; a mnemonic is one
// byte of the label, so only an ASCII character can be one.
UINT UpperAscii(UINT c) { return c >= 'a' && c <= 'z' ? c - 0x20 : c; }

// Makes the dialog and its controls, hidden from the DLGPROC until
// WM_INITDIALOG. Returns 0 for a template we cannot build.
HWND CreateFromTemplate(const void* block, HWND owner, DLGPROC proc, bool modal) {
  DialogTemplate t;
  if (!ParseDialogTemplate(block, &t)) return nullptr;
  Window* d = NewWindow(WindowKind::Dialog, DialogWindowProc);
  HWND dialog = d->handle;
  d->owner = FindWindow(owner) != nullptr ? owner : nullptr;
  d->style = t.style;
  d->text = t.caption;
  d->dialogProc = proc;
  d->modal = modal;
  LONG frameX = HasFrame(t.style) ? FRAME_LEFT + FRAME_RIGHT : 0;
  LONG frameY = HasFrame(t.style) ? FRAME_TOP + FRAME_BOTTOM : 0;
  d->rect = {Pixels(t.x), Pixels(t.y), Pixels(t.x + t.cx) + frameX, Pixels(t.y + t.cy) + frameY};
  bool haveDefault = false;
  for (const DialogItem& item : t.items) {
    WindowKind kind;
    WNDPROC itemProc;
    if (item.className == "BUTTON") {
      kind = WindowKind::Button;
      itemProc = ButtonProc;
    } else if (item.className == "EDIT") {
      kind = WindowKind::Edit;
      itemProc = EditProc;
    } else if (item.className == "STATIC") {
      kind = WindowKind::Static;
      itemProc = StaticProc;
    } else {
      // The procedure never heard of this dialog: it hears nothing of its end.
      d->dialogProc = nullptr;
      DestroyWindow(dialog);
      return nullptr;
    }
    Window* c = NewWindow(kind, itemProc);
    c->parent = dialog;
    c->id = item.id;
    c->style = item.style;
    c->text = item.text;
    c->rect = {Pixels(item.x), Pixels(item.y), Pixels(item.x + item.cx), Pixels(item.y + item.cy)};
    d->children.push_back(c->handle);
    if (!haveDefault && kind == WindowKind::Button && (item.style & BS_TYPEMASK) == BS_DEFPUSHBUTTON) {
      d->defaultId = item.id;
      haveDefault = true;
    }
  }
  return dialog;
}

// WM_INITDIALOG, the first focus, and the first painting.
void StartDialog(HWND dialog) {
  Window* d = FindWindow(dialog);
  HWND first = NextTabStop(d, nullptr, false);
  LRESULT wantsFocus = d->dialogProc != nullptr
                           ? d->dialogProc(dialog, WM_INITDIALOG, reinterpret_cast<WPARAM>(first), 0)
                           : TRUE;
  d = FindWindow(dialog);
  if (d == nullptr) return;
  if (wantsFocus) {
    // The procedure may have hidden or disabled what was first.
    HWND target = NextTabStop(d, nullptr, false);
    if (target != nullptr) FocusControl(target);
  }
  UpdateDefaultLook(d);
  InvalidateRect(dialog, nullptr, TRUE);
  for (HWND c : d->children) Invalidate(FindWindow(c));
  CurrentFrontEnd().DialogShown(dialog);
}

UINT DialogCode(HWND window, MSG* msg) {
  Window* w = FindWindow(window);
  if (w == nullptr || w->kind == WindowKind::Dialog) return 0;
  return static_cast<UINT>(SendMessage(window, WM_GETDLGCODE, msg->wParam, reinterpret_cast<LPARAM>(msg)));
}

HWND FocusIn(const Window* dialog) {
  Window* f = FindWindow(GetFocus());
  return f != nullptr && f->parent == dialog->handle ? f->handle : nullptr;
}

void PressEnter(Window* dialog) {
  int id = EnterId(dialog);
  HWND button = GetDlgItem(dialog->handle, id);
  if (button != nullptr && !IsWindowEnabled(button)) return;
  SendMessage(dialog->handle, WM_COMMAND, MAKELONG(id, BN_CLICKED), reinterpret_cast<LPARAM>(button));
}

void PressEscape(Window* dialog) {
  HWND button = GetDlgItem(dialog->handle, IDCANCEL);
  if (button != nullptr && !IsWindowEnabled(button)) return;
  SendMessage(dialog->handle, WM_COMMAND, MAKELONG(IDCANCEL, BN_CLICKED), reinterpret_cast<LPARAM>(button));
}

// The control whose mnemonic is the character, searched from the one after
// the focus round to it; TRUE when one acted.
bool Mnemonic(Window* dialog, UINT character) {
  UINT wanted = UpperAscii(character);
  std::vector<HWND> children = dialog->children;
  size_t n = children.size();
  size_t start = 0;
  HWND focused = FocusIn(dialog);
  for (size_t i = 0; i < n; i++) {
    if (children[i] == focused) start = i + 1;
  }
  for (size_t k = 0; k < n; k++) {
    HWND h = children[(start + k) % n];
    Window* c = FindWindow(h);
    if (c == nullptr || !IsVisibleWindow(c) || (c->style & WS_DISABLED) != 0) continue;
    char m = MnemonicOf(c);
    if (m == 0 || UpperAscii(static_cast<unsigned char>(m)) != wanted) continue;
    if (c->kind == WindowKind::Static) {
      // A label hands the focus on to the control it names.
      HWND next = NextTabStop(dialog, h, false);
      if (next != nullptr) FocusControl(next);
    } else if (IsCheckBox(c)) {
      SetFocus(h);
      ClickButton(h);
    } else {
      ClickButton(h);
    }
    return true;
  }
  return false;
}

HWND NextTabStop(const Window* dialog, HWND from, bool backwards) {
  const std::vector<HWND>& children = dialog->children;
  long n = static_cast<long>(children.size());
  long at = -1;
  for (long i = 0; i < n; i++) {
    if (children[static_cast<size_t>(i)] == from) at = i;
  }
  if (at < 0) at = backwards ? 0 : n - 1;
  for (long k = 1; k <= n; k++) {
    long i = backwards ? ((at - k) % n + n) % n : (at + k) % n;
    Window* c = FindWindow(children[static_cast<size_t>(i)]);
    if (c != nullptr && (c->style & WS_TABSTOP) != 0 && (c->style & WS_DISABLED) == 0 && IsVisibleWindow(c)) {
      return c->handle;
    }
  }
  return nullptr;
}

void FocusControl(HWND control) {
  SetFocus(control);
  if (GetFocus() != control) return;
  Window* c = FindWindow(control);
  if (c != nullptr && c->kind == WindowKind::Edit) SendMessage(control, EM_SETSEL, 0, -1);
}

int EnterId(const Window* dialog) {
  Window* f = FindWindow(FocusIn(dialog));
  if (f != nullptr && IsPushButton(f)) return f->id;
  return dialog->defaultId;
}

}  // namespace

void UpdateDefaultLook(Window* dialog) {
  Window* f = FindWindow(FocusIn(dialog));
  bool focusIsPush = f != nullptr && IsPushButton(f);
  for (HWND h : dialog->children) {
    Window* c = FindWindow(h);
    if (c == nullptr || !IsPushButton(c)) continue;
    bool isDefault = focusIsPush ? c == f : c->id == dialog->defaultId;
    DWORD style = (c->style & ~static_cast<DWORD>(BS_TYPEMASK)) | (isDefault ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON);
    if (style != c->style) {
      c->style = style;
      Invalidate(c);
    }
  }
}

namespace {

LRESULT DialogWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  Window* d = FindWindow(window);
  if (d == nullptr) return 0;
  if (d->dialogProc != nullptr) {
    BOOL handled = d->dialogProc(window, message, wParam, lParam);
    if (handled) return handled;
    d = FindWindow(window);
    if (d == nullptr) return 0;
  }
  switch (message) {
    case DM_GETDEFID:
      return MAKELONG(d->defaultId, DC_HASDEFID);
    case DM_SETDEFID:
      d->defaultId = static_cast<int>(wParam);
      return TRUE;
    case WM_CLOSE:
      PressEscape(d);
      return 0;
    case WM_SETFOCUS: {
      // The dialog passes the focus on to its control.
      HWND target = d->lastFocus;
      Window* t = FindWindow(target);
      if (t == nullptr || (t->style & WS_DISABLED) != 0 || !IsVisibleWindow(t)) target = NextTabStop(d, nullptr, false);
      if (target != nullptr) FocusControl(target);
      return 0;
    }
    default:
      return DefaultWindowProc(window, message, wParam, lParam);
  }
}

}  // namespace

}  // namespace desktop

using desktop::FindWindow;
using desktop::Window;
using desktop::WindowKind;

int DialogBoxIndirect(HINSTANCE, const void* dialogTemplate, HWND owner, DLGPROC dialogProc) {
  HWND dialog = desktop::CreateFromTemplate(dialogTemplate, owner, dialogProc, true);
  if (dialog == nullptr) return -1;
  bool disabledOwner = owner != nullptr && IsWindowEnabled(owner);
  if (disabledOwner) EnableWindow(owner, FALSE);
  desktop::StartDialog(dialog);
  int result = 0;
  for (;;) {
    Window* d = FindWindow(dialog);
    if (d == nullptr) break;
    if (d->ended) {
      result = d->result;
      break;
    }
    MSG msg;
    GetMessage(&msg, nullptr, 0, 0);
    if (!IsDialogMessage(dialog, &msg)) {
      TranslateMessage(&msg);
      DispatchMessage(&msg);
    }
  }
  desktop::CurrentFrontEnd().DialogEnded(dialog, result);
  DestroyWindow(dialog);
  if (disabledOwner) EnableWindow(owner, TRUE);
  return result;
}

HWND CreateDialogIndirect(HINSTANCE, const void* dialogTemplate, HWND owner, DLGPROC dialogProc) {
  HWND dialog = desktop::CreateFromTemplate(dialogTemplate, owner, dialogProc, false);
  if (dialog != nullptr) desktop::StartDialog(dialog);
  return dialog;
}

BOOL EndDialog(HWND dialog, int result) {
  Window* d = FindWindow(dialog);
  if (d == nullptr || d->kind != WindowKind::Dialog) return FALSE;
  d->ended = true;
  d->result = result;
  if (!d->modal) desktop::CurrentFrontEnd().DialogEnded(dialog, result);
  return TRUE;
}

BOOL IsDialogMessage(HWND dialog, MSG* msg) {
  Window* d = FindWindow(dialog);
  if (d == nullptr || msg == nullptr) return FALSE;
  Window* target = FindWindow(msg->hwnd);
  if (target == nullptr || (msg->hwnd != dialog && target->parent != dialog)) return FALSE;
  switch (msg->message) {
    case WM_KEYDOWN: {
      UINT code = desktop::DialogCode(msg->hwnd, msg);
      if (code & DLGC_WANTALLKEYS) break;
      switch (msg->wParam) {
        case VK_TAB:
          if (code & DLGC_WANTTAB) break;
          if (HWND next = desktop::NextTabStop(d, desktop::FocusIn(d), GetKeyState(VK_SHIFT) < 0)) {
            desktop::FocusControl(next);
          }
          return TRUE;
        case VK_RETURN:
          desktop::PressEnter(d);
          return TRUE;
        case VK_ESCAPE:
          desktop::PressEscape(d);
          return TRUE;
        default:
          break;
      }
      break;
    }
    case WM_CHAR: {
      UINT code = desktop::DialogCode(msg->hwnd, msg);
      UINT c = static_cast<UINT>(msg->wParam);
      if ((code & (DLGC_WANTCHARS | DLGC_WANTALLKEYS)) == 0 && c > ' ' && desktop::Mnemonic(d, c)) return TRUE;
      break;
    }
    case WM_SYSCHAR:
      desktop::Mnemonic(d, static_cast<UINT>(msg->wParam));
      return TRUE;
    default:
      break;
  }
  TranslateMessage(msg);
  DispatchMessage(msg);
  return TRUE;
}
