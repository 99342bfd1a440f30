// Input from the terminal: keys and mouse events read from the screen layer, and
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
#include "platform/posix/desktop/terminal.h"
#include "platform/posix/desktop/terminal_screen.h"

namespace desktop::terminal {

namespace {

using screen::Input;

constexpr uint32_t ESCAPE = 0x1B;
constexpr uint32_t DELETE_CHARACTER = 0x7F;
constexpr uint32_t CONTROL_L = 0x0C;
// A wait for input that a signal cuts short reads nothing; one that reads
// nothing this many times in a row has lost its terminal (hung up, with
// SIGHUP ignored) and would spin for ever.
constexpr int EMPTY_WAITS_OF_A_LOST_TERMINAL = 100;

// What was read after Esc that did not make an Alt key: read again first.
struct Pending {
  bool waiting = false;
  Input input;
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

Event FromKey(screen::Key key) {
  switch (key) {
    case screen::Key::BackTab: return Key(VK_TAB, '\t', true);
    case screen::Key::Enter: return Key(VK_RETURN, '\r');
    case screen::Key::Backspace: return Key(VK_BACK, 0x08);
    case screen::Key::Delete: return Key(VK_DELETE);
    // Terminals send Home and End as either pair of codes.
    case screen::Key::Home:
    case screen::Key::Find: return Key(VK_HOME);
    case screen::Key::End:
    case screen::Key::Select: return Key(VK_END);
    case screen::Key::Left: return Key(VK_LEFT);
    case screen::Key::Right: return Key(VK_RIGHT);
    case screen::Key::Up: return Key(VK_UP);
    case screen::Key::Down: return Key(VK_DOWN);
    case screen::Key::ShiftHome: return Key(VK_HOME, 0, true);
    case screen::Key::ShiftEnd: return Key(VK_END, 0, true);
    case screen::Key::ShiftLeft: return Key(VK_LEFT, 0, true);
    case screen::Key::ShiftRight: return Key(VK_RIGHT, 0, true);
  }
  return Event{};
}

Event FromMouse(const Input& m) {
  Event e;
  switch (m.button) {
    case Input::Button::Press: e.mouse = Event::Mouse::Press; break;
    case Input::Button::Release: e.mouse = Event::Mouse::Release; break;
    case Input::Button::Move: e.mouse = Event::Mouse::Move; break;
    default: return e;
  }
  e.kind = Event::Kind::Mouse;
  e.col = m.col;
  e.row = m.row;
  e.shift = m.shift;
  return e;
}

// A typed character, or 0 for a control character (C0, DEL or C1), which
// types nothing.
UINT TypedCharacter(uint32_t c) {
  auto u = static_cast<UINT>(c);
  bool control = u < 0x20 || u == DELETE_CHARACTER || (u >= 0x80 && u < 0xA0) || u > 0x10FFFF;
  return control ? 0 : u;
}

// A key the terminal description does not know arrives as its escape
// sequence (CSI or SS3) in one piece; it is read to its end and dropped,
// rather than typed as Alt+[ and the characters after it. True when there
// was a sequence: Alt+[ or Alt+O alone has nothing behind it.
bool SkipSequence(uint32_t introducer) {
  Input next = screen::Read(0);
  if (next.kind != Input::Kind::Character) return false;
  if (introducer == 'O') return true;
  // Parameter and intermediate bytes, then one final byte.
  for (int n = 0; next.code >= 0x20 && next.code <= 0x3F && n < 32; n++) {
    next = screen::Read(0);
    if (next.kind != Input::Kind::Character) return true;
  }
  return true;
}

Event FromCharacter(uint32_t c) {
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
      Input next = screen::Read(0);
      bool character = next.kind == Input::Kind::Character;
      if (character && (next.code == '[' || next.code == 'O') && SkipSequence(next.code)) return Event{};
      if (character && next.code != ESCAPE && TypedCharacter(next.code) != 0) {
        UINT typed = TypedCharacter(next.code);
        Event e = Key(VirtualKeyOfCharacter(typed), typed);
        e.alt = true;
        return e;
      }
      if (next.kind != Input::Kind::Nothing) input.pending = {true, next};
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
  Input in;
  if (input.pending.waiting) {
    input.pending.waiting = false;
    in = input.pending.input;
  } else {
    in = screen::Read(wait ? -1 : 0);
    for (int empty = 1; wait && in.kind == Input::Kind::Nothing; empty++) {
      if (empty >= EMPTY_WAITS_OF_A_LOST_TERMINAL) DosExit(TASK_FAILED_EXIT_CODE);
      in = screen::Read(-1);
    }
  }
  switch (in.kind) {
    case Input::Kind::Key: return FromKey(static_cast<screen::Key>(in.code));
    case Input::Kind::Character: return FromCharacter(in.code);
    case Input::Kind::Mouse: return FromMouse(in);
    case Input::Kind::Resize: {
      Event e;
      e.kind = Event::Kind::Resize;
      return e;
    }
    default: return Event{};
  }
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
