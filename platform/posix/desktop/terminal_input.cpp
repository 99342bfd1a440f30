// Input from the terminal: keys and mouse events read with ncurses, and
// handed to the desktop as the messages a keyboard and mouse produce.
//
// A terminal sends characters, not key presses. A typed character becomes
// its key's press (WM_KEYDOWN, whose WM_CHAR is the Unicode character: any
// character the terminal sends can be typed); Esc followed at once by a character is that character with Alt
// (terminals send Alt+F as ESC f). The terminal reports no Shift on its own:
// Shift+Tab and the shifted editing keys arrive as codes of their own, and
// for them Shift is held down in the desktop's key state until the program
// has taken the key. Mouse presses go to the window drawn under them and the
// release to the window that got the press, as the mouse is captured on the
// platform.
#include <curses.h>

#include "platform/posix/desktop/terminal.h"

namespace desktop::terminal {

namespace {

constexpr wint_t ESCAPE = 0x1B;
constexpr wint_t DELETE_CHARACTER = 0x7F;
constexpr wint_t CONTROL_L = 0x0C;
// A wait for input that a signal cuts short reads nothing; one that reads
// nothing this many times in a row has lost its terminal (hung up, with
// SIGHUP ignored) and would spin for ever.
constexpr int EMPTY_WAITS_OF_A_LOST_TERMINAL = 100;

// A code read after Esc that did not make an Alt key: read again first.
struct Pending {
  bool waiting = false;
  int result = ERR;
  wint_t code = 0;
};
struct InputState {
  Pending pending;
  bool shiftHeld = false;
  // The window that got the last press of the left button.
  HWND captured = nullptr;
};
InputState input;

Event Key(UINT virtualKey, UINT character = 0, bool shift = false) {
  Event e;
  e.kind = Event::Kind::Key;
  e.virtualKey = virtualKey;
  e.character = character;
  e.shift = shift;
  return e;
}

Event FromKeyCode(wint_t code) {
  switch (code) {
    case KEY_BTAB: return Key(VK_TAB, '\t', true);
    case KEY_ENTER: return Key(VK_RETURN, '\r');
    case KEY_BACKSPACE: return Key(VK_BACK, 0x08);
    case KEY_DC: return Key(VK_DELETE);
    // Terminals send Home and End as either pair of codes.
    case KEY_HOME:
    case KEY_FIND: return Key(VK_HOME);
    case KEY_END:
    case KEY_SELECT: return Key(VK_END);
    case KEY_LEFT: return Key(VK_LEFT);
    case KEY_RIGHT: return Key(VK_RIGHT);
    case KEY_UP: return Key(VK_UP);
    case KEY_DOWN: return Key(VK_DOWN);
    case KEY_SHOME: return Key(VK_HOME, 0, true);
    case KEY_SEND: return Key(VK_END, 0, true);
    case KEY_SLEFT: return Key(VK_LEFT, 0, true);
    case KEY_SRIGHT: return Key(VK_RIGHT, 0, true);
    case KEY_RESIZE: {
      Event e;
      e.kind = Event::Kind::Resize;
      return e;
    }
    case KEY_MOUSE: {
      Event e;
      MEVENT m;
      if (getmouse(&m) != OK) return e;
      if (m.bstate & BUTTON1_PRESSED) {
        e.mouse = Event::Mouse::Press;
      } else if (m.bstate & BUTTON1_RELEASED) {
        e.mouse = Event::Mouse::Release;
      } else if (m.bstate & BUTTON1_CLICKED) {
        e.mouse = Event::Mouse::Click;
      } else if (m.bstate & REPORT_MOUSE_POSITION) {
        e.mouse = Event::Mouse::Move;
      } else {
        return e;
      }
      e.kind = Event::Kind::Mouse;
      e.col = m.x;
      e.row = m.y;
      e.shift = (m.bstate & BUTTON_SHIFT) != 0;
      return e;
    }
    default: return Event{};
  }
}

// A typed character, or 0 for a control character (C0, DEL or C1), which
// types nothing.
UINT TypedCharacter(wint_t c) {
  auto u = static_cast<UINT>(c);
  bool control = u < 0x20 || u == DELETE_CHARACTER || (u >= 0x80 && u < 0xA0) || u > 0x10FFFF;
  return control ? 0 : u;
}

// A key the terminal description does not know arrives as its escape
// sequence (CSI or SS3) in one piece; it is read to its end and dropped,
// rather than typed as Alt+[ and the characters after it. True when there
// was a sequence: Alt+[ or Alt+O alone has nothing behind it.
bool SkipSequence(wint_t introducer) {
  wint_t c = 0;
  if (get_wch(&c) != OK) return false;
  if (introducer == 'O') return true;
  // Parameter and intermediate bytes, then one final byte.
  for (int n = 0; c >= 0x20 && c <= 0x3F && n < 32; n++) {
    if (get_wch(&c) != OK) return true;
  }
  return true;
}

Event FromCharacter(wint_t c) {
  switch (c) {
    case '\t': return Key(VK_TAB, '\t');
    case '\r':
    case '\n': return Key(VK_RETURN, '\r');
    case 0x08:
    case DELETE_CHARACTER: return Key(VK_BACK, 0x08);
    case CONTROL_L: {
      Event e;
      e.kind = Event::Kind::Redraw;
      return e;
    }
    case ESCAPE: {
      wint_t next = 0;
      timeout(0);
      int result = get_wch(&next);
      if (result == OK && (next == '[' || next == 'O') && SkipSequence(next)) return Event{};
      if (result == OK && next != ESCAPE && TypedCharacter(next) != 0) {
        UINT typed = TypedCharacter(next);
        Event e = Key(VirtualKeyOfCharacter(typed), typed);
        e.alt = true;
        return e;
      }
      if (result != ERR) input.pending = {true, result, next};
      return Key(VK_ESCAPE, 0x1B);
    }
    default: {
      UINT typed = TypedCharacter(c);
      if (typed == 0) return Event{};
      return Key(VirtualKeyOfCharacter(typed), typed);
    }
  }
}

bool PostMouse(const Event& e) {
  Hit hit = HitTest(e.col, e.row);
  if (e.mouse == Event::Mouse::Move) {
    if (hit.window == nullptr) return false;
    UINT move = hit.area == HTCLIENT ? WM_MOUSEMOVE : WM_NCMOUSEMOVE;
    PostInput(MSG{hit.window, WM_SETCURSOR, reinterpret_cast<WPARAM>(hit.window), MAKELONG(hit.area, move), 0,
                  hit.screen});
    if (hit.area == HTCLIENT) {
      PostInput(MSG{hit.window, WM_MOUSEMOVE, 0, MAKELONG(hit.client.x, hit.client.y), 0, hit.screen});
    } else {
      PostInput(MSG{hit.window, WM_NCMOUSEMOVE, static_cast<WPARAM>(hit.area), MAKELONG(hit.screen.x, hit.screen.y),
                    0, hit.screen});
    }
    return true;
  }
  bool press = e.mouse == Event::Mouse::Press || e.mouse == Event::Mouse::Click;
  bool release = e.mouse == Event::Mouse::Release || e.mouse == Event::Mouse::Click;
  bool posted = false;
  if (press) {
    input.captured = nullptr;
    if (hit.window == nullptr) return false;
    if (hit.area != HTCLIENT) {
      PostInput(MSG{hit.window, WM_NCLBUTTONDOWN, static_cast<WPARAM>(hit.area),
                    MAKELONG(hit.screen.x, hit.screen.y), 0, hit.screen});
      return true;
    }
    PostInput(MSG{hit.window, WM_LBUTTONDOWN, MK_LBUTTON, MAKELONG(hit.client.x, hit.client.y), 0, hit.screen});
    input.captured = hit.window;
    posted = true;
  }
  if (release && input.captured != nullptr) {
    HWND target = input.captured;
    input.captured = nullptr;
    const Window* w = FindWindow(target);
    if (w == nullptr) return posted;
    POINT at = ClientPointOf(w, e.col, e.row);
    PostInput(MSG{target, WM_LBUTTONUP, 0, MAKELONG(at.x, at.y), 0, hit.screen});
    posted = true;
  }
  return posted;
}

}  // namespace

Event ReadEvent(bool wait) {
  int result;
  wint_t code = 0;
  if (input.pending.waiting) {
    input.pending.waiting = false;
    result = input.pending.result;
    code = input.pending.code;
  } else {
    timeout(wait ? -1 : 0);
    result = get_wch(&code);
    for (int empty = 1; wait && result == ERR; empty++) {
      if (empty >= EMPTY_WAITS_OF_A_LOST_TERMINAL) DosExit(TASK_FAILED_EXIT_CODE);
      result = get_wch(&code);
    }
  }
  if (result == KEY_CODE_YES) return FromKeyCode(code);
  if (result == OK) return FromCharacter(code);
  return Event{};
}

bool PostEvent(const Event& e) {
  if (e.shift) {
    SetKeyState(VK_SHIFT, true);
    input.shiftHeld = true;
  }
  if (e.kind == Event::Kind::Mouse) return PostMouse(e);
  if (e.kind != Event::Kind::Key) return false;
  HWND target = KeyTarget();
  if (target == nullptr) return false;
  PostKeyPress(target, e.virtualKey, e.character, e.alt);
  return true;
}

void ReleaseShift() {
  if (!input.shiftHeld) return;
  input.shiftHeld = false;
  SetKeyState(VK_SHIFT, false);
}

}  // namespace desktop::terminal
