// Single-line edit fields.
//
// The selection runs from an anchor to the caret; typing replaces it, and
// nothing is typed that would take the text past the limit (EM_LIMITTEXT).
// With ES_AUTOHSCROLL the field scrolls sideways to keep the caret in view;
// without it, it takes only what fits in its width.
#include <algorithm>

#include "platform/common/desktop/desktop.h"

namespace desktop {

namespace {

size_t SelectionStart(const Window* e) { return std::min(e->anchor, e->caret); }
size_t SelectionEnd(const Window* e) { return std::max(e->anchor, e->caret); }

void ScrollToCaret(Window* e) {
  size_t columns = EditVisibleColumns(e);
  if (e->caret < e->firstVisible) e->firstVisible = e->caret;
  if (e->caret >= e->firstVisible + columns) e->firstVisible = e->caret - columns + 1;
  if (e->firstVisible > e->text.size()) e->firstVisible = e->text.size();
}

void MoveCaret(Window* e, size_t to, bool extend) {
  e->caret = std::min(to, e->text.size());
  if (!extend) e->anchor = e->caret;
  ScrollToCaret(e);
  Invalidate(e);
}

void ReplaceSelection(Window* e, const std::string& with) {
  size_t start = SelectionStart(e);
  size_t length = SelectionEnd(e) - start;
  size_t newLength = e->text.size() - length + with.size();
  if (!with.empty()) {
    if (newLength > e->limit) return;
    if ((e->style & ES_AUTOHSCROLL) == 0 && newLength > EditVisibleColumns(e)) return;
  }
  e->text.replace(start, length, with);
  MoveCaret(e, start + with.size(), false);
}

void DeleteAt(Window* e, bool before) {
  if (e->anchor != e->caret) {
    ReplaceSelection(e, "");
  } else if (before && e->caret > 0) {
    e->anchor = e->caret - 1;
    ReplaceSelection(e, "");
  } else if (!before && e->caret < e->text.size()) {
    e->anchor = e->caret + 1;
    ReplaceSelection(e, "");
  }
}

}  // namespace

size_t EditVisibleColumns(const Window* edit) {
  LONG width = (edit->rect.right - edit->rect.left) / CELL_WIDTH;
  return width > 1 ? static_cast<size_t>(width) : 1;
}

LRESULT EditProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  Window* e = FindWindow(window);
  if (e == nullptr) return 0;
  switch (message) {
    case WM_GETDLGCODE:
      return DLGC_WANTCHARS | DLGC_HASSETSEL | DLGC_WANTARROWS;
    case EM_LIMITTEXT:
      e->limit = wParam != 0 ? static_cast<size_t>(wParam) : 65535;
      return 0;
    case EM_GETSEL:
      return MAKELONG(SelectionStart(e), SelectionEnd(e));
    case EM_SETSEL: {
      size_t length = e->text.size();
      if (static_cast<LPARAM>(wParam) < 0) {
        e->anchor = e->caret;
      } else {
        e->anchor = std::min(static_cast<size_t>(wParam), length);
        e->caret = lParam < 0 ? length : std::min(static_cast<size_t>(lParam), length);
      }
      ScrollToCaret(e);
      Invalidate(e);
      return TRUE;
    }
    case WM_SETTEXT: {
      LRESULT result = DefaultWindowProc(window, message, wParam, lParam);
      if ((e = FindWindow(window)) != nullptr) {
        e->anchor = e->caret = e->firstVisible = 0;
      }
      return result;
    }
    case WM_CHAR: {
      if (e->style & WS_DISABLED) return 0;
      unsigned char c = static_cast<unsigned char>(wParam);
      if (c == VK_BACK) {
        DeleteAt(e, true);
      } else if (c >= 0x20 && c != 0x7F) {
        ReplaceSelection(e, std::string(1, static_cast<char>(c)));
      }
      return 0;
    }
    case WM_KEYDOWN: {
      if (e->style & WS_DISABLED) return 0;
      bool shift = GetKeyState(VK_SHIFT) < 0;
      switch (wParam) {
        case VK_DELETE:
          DeleteAt(e, false);
          break;
        case VK_HOME:
          MoveCaret(e, 0, shift);
          break;
        case VK_END:
          MoveCaret(e, e->text.size(), shift);
          break;
        case VK_LEFT:
          if (!shift && e->anchor != e->caret) {
            MoveCaret(e, SelectionStart(e), false);
          } else if (e->caret > 0) {
            MoveCaret(e, e->caret - 1, shift);
          }
          break;
        case VK_RIGHT:
          if (!shift && e->anchor != e->caret) {
            MoveCaret(e, SelectionEnd(e), false);
          } else {
            MoveCaret(e, e->caret + 1, shift);
          }
          break;
        default:
          break;
      }
      return 0;
    }
    case WM_LBUTTONDOWN: {
      if (e->style & WS_DISABLED) return 0;
      SetFocus(window);
      if ((e = FindWindow(window)) == nullptr) return 0;
      int x = static_cast<int16_t>(LOWORD(lParam));
      MoveCaret(e, e->firstVisible + static_cast<size_t>(std::max(x, 0) / CELL_WIDTH), false);
      return 0;
    }
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
      Invalidate(e);
      return 0;
    default:
      return DefaultWindowProc(window, message, wParam, lParam);
  }
}

}  // namespace desktop
