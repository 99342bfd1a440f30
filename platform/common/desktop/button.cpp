// Buttons: push buttons, the default push button and check boxes.
//
// A button acts when it is released, not when it is pressed: the mouse
// button or the space bar goes down on it, and the click happens when it
// comes up again over the same button. A release whose press never reached
// the button (the message drain of an unzip run keeps presses from the
// controls) does nothing.
#include "platform/common/desktop/desktop.h"

namespace desktop {

bool IsPushButton(const Window* window) {
  if (window->kind != WindowKind::Button) return false;
  DWORD type = window->style & BS_TYPEMASK;
  return type == BS_PUSHBUTTON || type == BS_DEFPUSHBUTTON;
}

bool IsCheckBox(const Window* window) {
  if (window->kind != WindowKind::Button) return false;
  DWORD type = window->style & BS_TYPEMASK;
  return type == BS_CHECKBOX || type == BS_AUTOCHECKBOX;
}

void ClickButton(HWND button) {
  Window* b = FindWindow(button);
  if (b == nullptr || (b->style & WS_DISABLED) != 0) return;
  if ((b->style & BS_TYPEMASK) == BS_AUTOCHECKBOX) {
    b->check = b->check ? 0 : 1;
    Invalidate(b);
  }
  SendMessage(b->parent, WM_COMMAND, MAKELONG(b->id, BN_CLICKED), reinterpret_cast<LPARAM>(button));
}

LRESULT ButtonProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  Window* b = FindWindow(window);
  if (b == nullptr) return 0;
  switch (message) {
    case WM_GETDLGCODE:
      if (!IsPushButton(b)) return DLGC_BUTTON;
      return DLGC_BUTTON | ((b->style & BS_TYPEMASK) == BS_DEFPUSHBUTTON ? DLGC_DEFPUSHBUTTON : DLGC_UNDEFPUSHBUTTON);
    case BM_GETCHECK:
      return b->check;
    case BM_SETCHECK:
      if (IsCheckBox(b) && b->check != static_cast<int>(wParam)) {
        b->check = static_cast<int>(wParam);
        Invalidate(b);
      }
      return 0;
    case BM_GETSTATE:
      return (b->check & 3) | (b->pressed ? 4 : 0) | (GetFocus() == window ? 8 : 0);
    case BM_SETSTATE:
      b->pressed = wParam != 0;
      Invalidate(b);
      return 0;
    case BM_SETSTYLE:
      b->style = (b->style & ~static_cast<DWORD>(BS_TYPEMASK)) | (static_cast<DWORD>(wParam) & BS_TYPEMASK);
      if (LOWORD(lParam)) Invalidate(b);
      return 0;
    case WM_LBUTTONDOWN:
      if (b->style & WS_DISABLED) return 0;
      SetFocus(window);
      b = FindWindow(window);
      if (b != nullptr) {
        b->pressed = true;
        Invalidate(b);
      }
      return 0;
    case WM_LBUTTONUP: {
      if (!b->pressed) return 0;
      b->pressed = false;
      Invalidate(b);
      POINT p = {static_cast<int16_t>(LOWORD(lParam)), static_cast<int16_t>(HIWORD(lParam))};
      LONG width = b->rect.right - b->rect.left;
      LONG height = b->rect.bottom - b->rect.top;
      if (p.x >= 0 && p.y >= 0 && p.x < width && p.y < height) ClickButton(window);
      return 0;
    }
    case WM_KEYDOWN:
      if (wParam == VK_SPACE && (b->style & WS_DISABLED) == 0) {
        b->pressed = true;
        Invalidate(b);
      }
      return 0;
    case WM_KEYUP:
      if (wParam == VK_SPACE && b->pressed) {
        b->pressed = false;
        Invalidate(b);
        ClickButton(window);
      }
      return 0;
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
      if (message == WM_KILLFOCUS) b->pressed = false;
      Invalidate(b);
      return 0;
    default:
      return DefaultWindowProc(window, message, wParam, lParam);
  }
}

}  // namespace desktop
