// Single-line edit fields.
//
// The text is UTF-8; the caret, the anchor and the first visible position
// are byte offsets that always lie at the start of a character, so moving,
// deleting and the limit never split one. The selection runs from an anchor
// to the caret; typing replaces it, and nothing is typed that would take the
// text past the limit (EM_LIMITTEXT, in bytes). With ES_AUTOHSCROLL the
// field scrolls sideways to keep the caret in view; without it, it takes
// only what fits in its width. Widths are in cells: a wide character takes
// two.
#include <algorithm>

#include "platform/common/desktop/desktop.h"
#include "platform/common/utf8.h"

namespace desktop {

namespace {

size_t SelectionStart(const Window* e) { return std::min(e->anchor, e->caret); }
size_t SelectionEnd(const Window* e) { return std::max(e->anchor, e->caret); }

// The start of the character that holds byte `at`.
size_t CharacterStart(const std::string& text, size_t at) {
  at = std::min(at, text.size());
  for (size_t start = 0; start < at;) {
    size_t next = start;
    utf8::NextCharacter(text, next);
    if (next > at) return start;
    start = next;
  }
  return at;
}

size_t NextStart(const std::string& text, size_t at) {
  if (at >= text.size()) return text.size();
  utf8::NextCharacter(text, at);
  return at;
}

void ScrollToCaret(Window* e) {
  int columns = static_cast<int>(EditVisibleColumns(e));
  if (e->caret < e->firstVisible) e->firstVisible = e->caret;
  // The caret's own cell is in view too.
  while (e->firstVisible < e->caret &&
         utf8::TextCells(e->text, e->firstVisible, e->caret - e->firstVisible) + 1 > columns) {
    e->firstVisible = NextStart(e->text, e->firstVisible);
  }
  if (e->firstVisible > e->text.size()) e->firstVisible = e->text.size();
}

void MoveCaret(Window* e, size_t to, bool extend) {
  e->caret = CharacterStart(e->text, to);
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
    std::string after = e->text;
    after.replace(start, length, with);
    if ((e->style & ES_AUTOHSCROLL) == 0 && utf8::TextCells(after) > static_cast<int>(EditVisibleColumns(e))) return;
  }
  e->text.replace(start, length, with);
  MoveCaret(e, start + with.size(), false);
}

void DeleteAt(Window* e, bool before) {
  if (e->anchor != e->caret) {
    ReplaceSelection(e, "");
  } else if (before && e->caret > 0) {
    e->anchor = utf8::PreviousStart(e->text, e->caret);
    ReplaceSelection(e, "");
  } else if (!before && e->caret < e->text.size()) {
    e->anchor = NextStart(e->text, e->caret);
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
        e->anchor = CharacterStart(e->text, static_cast<size_t>(wParam));
        e->caret = lParam < 0 ? length : CharacterStart(e->text, static_cast<size_t>(lParam));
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
      // wParam is a Unicode character (front_end.h).
      auto c = static_cast<uint32_t>(wParam);
      if (c == VK_BACK) {
        DeleteAt(e, true);
      } else if (c >= 0x20 && c != 0x7F && !(c >= 0x80 && c < 0xA0) && c <= 0x10FFFF && !(c >= 0xD800 && c <= 0xDFFF)) {
        std::string typed;
        utf8::Append(typed, c);
        ReplaceSelection(e, typed);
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
            MoveCaret(e, utf8::PreviousStart(e->text, e->caret), shift);
          }
          break;
        case VK_RIGHT:
          if (!shift && e->anchor != e->caret) {
            MoveCaret(e, SelectionEnd(e), false);
          } else {
            MoveCaret(e, NextStart(e->text, e->caret), shift);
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
      MoveCaret(e, e->firstVisible + utf8::BytesInCells(e->text, e->firstVisible, std::max(x, 0) / CELL_WIDTH), false);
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
