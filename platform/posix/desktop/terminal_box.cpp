// Message boxes: a modal window of the front-end's own, centred over the
// dialog that owns it (or the screen), with a loop of its own that reads
// keys and clicks until a button is chosen. It posts nothing, so messages
// queued before the box are still there after it.
//
// Keys: Tab, Right and Down move to the next button, Shift+Tab, Left and Up
// to the one before; Enter or Space takes the focused button (the default
// one at first); a button's first letter, with or without Alt, takes it; Esc
// takes Cancel, else No, else OK when OK is the only button.

#include <algorithm>

#include "platform/posix/desktop/terminal.h"
#include "platform/posix/desktop/terminal_screen.h"
#include "platform/common/utf8.h"

namespace desktop::terminal {

namespace {

constexpr int BUTTON_WIDTH = 10;
constexpr int BUTTON_GAP = 2;
// The icon is three cells wide, then a blank before the text.
constexpr int ICON_WIDTH = 3;
// Frame and a margin of two cells at each side.
constexpr int SIDES = 6;
// Caption, a blank row, the text, a blank row, the buttons, a row for their
// shadow, the bottom frame.
constexpr int ROWS_BESIDES_TEXT = 6;

struct OpenBox {
  const MessageBoxRequest* request = nullptr;
  // The request's text and title as the terminal shows them.
  std::string text;
  std::string title;
  size_t focus = 0;
  int pressed = -1;  // the button the mouse holds down
  // Where things are, for the screen as it is now.
  Cells window;
  std::vector<std::pair<size_t, size_t>> lines;
  int textLeft = 0;
  int textTop = 0;
  std::vector<Cells> buttons;
};

OpenBox* openBox = nullptr;

bool HasIcon(UINT style) { return (style & MB_ICONMASK) != 0; }

void Layout(OpenBox& b) {
  const MessageBoxRequest& r = *b.request;
  int columns = ScreenColumns();
  int rows = ScreenRows();
  int iconWidth = HasIcon(r.style) ? ICON_WIDTH + 1 : 0;
  int count = static_cast<int>(r.buttons.size());
  int buttonsWidth = count * BUTTON_WIDTH + (count - 1) * BUTTON_GAP;
  // Lines as long as five eighths of the screen, as the platform's boxes.
  int wrapWidth = std::max(16, std::min(columns * 5 / 8, columns - SIDES - iconWidth));
  b.lines = WrapText(b.text, wrapWidth);
  int maxLines = std::max(1, rows - ROWS_BESIDES_TEXT);
  if (static_cast<int>(b.lines.size()) > maxLines) b.lines.resize(static_cast<size_t>(maxLines));
  int textWidth = 0;
  for (auto [start, length] : b.lines) textWidth = std::max(textWidth, utf8::TextCells(b.text, start, length));
  int inner = std::max({textWidth + iconWidth, buttonsWidth, utf8::TextCells(b.title) + 2});
  int width = std::min(inner + SIDES, columns);
  int height = std::min(static_cast<int>(b.lines.size()) + ROWS_BESIDES_TEXT, rows);
  // Centred over the owner when it is on the screen.
  Cells over = {0, 0, columns, rows};
  const Window* owner = FindWindow(r.owner);
  if (owner != nullptr && owner->kind == WindowKind::Dialog && IsShown(r.owner)) over = WindowCells(owner);
  int left = over.left + (over.Width() - width) / 2;
  int top = over.top + (over.Height() - height) / 2;
  left = std::max(0, std::min(left, columns - width));
  top = std::max(0, std::min(top, rows - height));
  b.window = {left, top, left + width, top + height};
  b.textLeft = left + SIDES / 2 + iconWidth;
  b.textTop = top + 2;
  int buttonRow = b.window.bottom - 3;
  int buttonLeft = left + (width - buttonsWidth) / 2;
  b.buttons.clear();
  for (int i = 0; i < count; i++) {
    int col = buttonLeft + i * (BUTTON_WIDTH + BUTTON_GAP);
    b.buttons.push_back({col, buttonRow, col + BUTTON_WIDTH, buttonRow + 1});
  }
}

void DrawIcon(const OpenBox& b) {
  UINT icon = b.request->style & MB_ICONMASK;
  if (icon == 0) return;
  Ink ink = Ink::IconInfo;
  std::string mark = " i ";
  if (icon == MB_ICONSTOP) {
    ink = Ink::IconStop;
    mark = " X ";
  } else if (icon == MB_ICONQUESTION) {
    ink = Ink::IconQuestion;
    mark = " ? ";
  } else if (icon == MB_ICONEXCLAMATION) {
    ink = Ink::IconWarning;
    mark = " ! ";
  }
  PutText(b.textTop, b.window.left + SIDES / 2, mark, 0, mark.size(), ICON_WIDTH, ink);
}

int ButtonAt(const OpenBox& b, int col, int row) {
  for (size_t i = 0; i < b.buttons.size(); i++) {
    if (b.buttons[i].Contains(col, row)) return static_cast<int>(i);
  }
  return -1;
}

int WithFirstLetter(const OpenBox& b, UINT c) {
  if (c >= 'a' && c <= 'z') c = c - 'a' + 'A';
  for (int id : b.request->buttons) {
    if (static_cast<unsigned char>(ButtonName(id)[0]) == c) return id;
  }
  return 0;
}

bool Has(const OpenBox& b, int id) {
  const auto& buttons = b.request->buttons;
  return std::find(buttons.begin(), buttons.end(), id) != buttons.end();
}

int EscapeAnswer(const OpenBox& b) {
  if (Has(b, IDCANCEL)) return IDCANCEL;
  if (Has(b, IDNO)) return IDNO;
  if (b.request->buttons.size() == 1 && Has(b, IDOK)) return IDOK;
  return 0;
}

// The button an event chooses, or 0 while the box stays.
int Answer(OpenBox& b, const Event& e) {
  const std::vector<int>& buttons = b.request->buttons;
  size_t count = buttons.size();
  switch (e.kind) {
    case Event::Kind::Resize:
      Recentre(ScreenColumns(), ScreenRows());
      return 0;
    case Event::Kind::Redraw:
      screen::ClearOnRefresh();
      return 0;
    case Event::Kind::Mouse: {
      Layout(b);
      int at = ButtonAt(b, e.col, e.row);
      if (e.mouse == Event::Mouse::Click && at >= 0) return buttons[static_cast<size_t>(at)];
      if (e.mouse == Event::Mouse::Press) {
        b.pressed = at;
        if (at >= 0) b.focus = static_cast<size_t>(at);
      } else if (e.mouse == Event::Mouse::Release) {
        int held = b.pressed;
        b.pressed = -1;
        if (held >= 0 && held == at) return buttons[static_cast<size_t>(at)];
      }
      return 0;
    }
    case Event::Kind::Key:
      break;
    default:
      return 0;
  }
  switch (e.virtualKey) {
    case VK_TAB:
      b.focus = e.shift ? (b.focus + count - 1) % count : (b.focus + 1) % count;
      return 0;
    case VK_RIGHT:
    case VK_DOWN:
      b.focus = (b.focus + 1) % count;
      return 0;
    case VK_LEFT:
    case VK_UP:
      b.focus = (b.focus + count - 1) % count;
      return 0;
    case VK_RETURN:
    case VK_SPACE:
      return buttons[b.focus];
    case VK_ESCAPE:
      return EscapeAnswer(b);
    default:
      return e.character != 0 ? WithFirstLetter(b, e.character) : 0;
  }
}

}  // namespace

bool BoxOpen() { return openBox != nullptr; }

void DrawOpenBox() {
  if (openBox == nullptr) return;
  OpenBox& b = *openBox;
  Layout(b);
  if (ThreeDLook()) DrawShadow(b.window);
  Fill(b.window, Ink::Face);
  DrawFrame(b.window, b.title, false);
  DrawIcon(b);
  int width = b.window.right - SIDES / 2 - b.textLeft;
  for (size_t i = 0; i < b.lines.size(); i++) {
    auto [start, length] = b.lines[i];
    PutText(b.textTop + static_cast<int>(i), b.textLeft, b.text, start, length, width, Ink::Face);
  }
  for (size_t i = 0; i < b.buttons.size(); i++) {
    ButtonLook look;
    // The focused button is the default one, as in a dialog.
    look.focused = look.isDefault = i == b.focus;
    look.pressed = static_cast<int>(i) == b.pressed;
    DrawPushButton(b.buttons[i], ButtonName(b.request->buttons[i]), 0, look);
  }
}

int RunMessageBox(const MessageBoxRequest& box) {
  OpenBox b;
  b.request = &box;
  b.text = Visible(box.text);
  b.title = Visible(box.title);
  for (size_t i = 0; i < box.buttons.size(); i++) {
    if (box.buttons[i] == box.defaultButton) b.focus = i;
  }
  openBox = &b;
  int answer = 0;
  while (answer == 0) {
    ReleaseShift();
    Redraw();
    Event e = ReadEvent(true);
    // The box waits, unseen, while the terminal is too small.
    if (!TooSmall() || e.kind == Event::Kind::Resize || e.kind == Event::Kind::Redraw) answer = Answer(b, e);
  }
  openBox = nullptr;
  Redraw();
  return answer;
}

}  // namespace desktop::terminal
