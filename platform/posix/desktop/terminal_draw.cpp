// Drawing the desktop in character cells: inks, the dialog with its frame
// and controls, the two looks, and the whole screen.
//
// Every cell gets an explicit foreground and background where the terminal
// has colours, so the dialog reads the same on a dark and on a light
// terminal; without colours, plain attributes (reverse, underline, dim)
// stand in. The plain look draws push buttons as "[ Label ]" and lines
// around the dialog; the 3D look, switched on by the built-in CTL3D library,
// gives the dialog and message boxes a shadow, push buttons a raised face
// with a shadow edge, and edit fields and check boxes a sunken edge.
#include <algorithm>
#include <cstdio>
#include <cwchar>

#include "platform/posix/desktop/terminal.h"
#include "platform/posix/desktop/terminal_screen.h"
// The main dialog's status line, ID_STATUS, keeps its one row.
#include "dialog_controls.h"
#include "platform/common/utf8.h"
#include "platform/posix/modules.h"

namespace desktop::terminal {

namespace {

constexpr int INK_COUNT = static_cast<int>(Ink::IconInfo) + 1;
// The busy mark on the caption bar while the cursor is the hourglass.
const char BUSY_MARK[] = "[Wait]";
constexpr int BUSY_MARK_WIDTH = sizeof BUSY_MARK - 1;

// The gauge: a bar of this many cells and the percentage.
constexpr int GAUGE_BAR_WIDTH = 20;

// Block characters of the 3D look, when the locale can show them.
constexpr wchar_t LOWER_HALF = 0x2584;
constexpr wchar_t UPPER_HALF = 0x2580;
constexpr wchar_t RIGHT_HALF = 0x2590;
constexpr wchar_t LEFT_HALF = 0x258C;

using screen::BOLD;
using screen::DIM;
using screen::NORMAL;
using screen::REVERSE;
using screen::UNDERLINE;
using screen::BLACK;
using screen::BLUE;
using screen::CYAN;
using screen::GREEN;
using screen::RED;
using screen::WHITE;
using screen::YELLOW;

struct Drawing {
  unsigned inkAttributes[INK_COUNT] = {};
  int inkPairs[INK_COUNT] = {};
  bool colours = false;
  // Whether the locale can show the block characters of the 3D look.
  bool unicode = false;
  // Drawing is limited to this rectangle (a dialog draws inside its window).
  Cells clip;
  int gaugePermille = -1;
};
Drawing drawing;

struct InkColours {
  Ink ink;
  short foreground;
  short background;
  unsigned extra;  // with colours
  unsigned mono;  // without
};

// Light grey faces with black text, as the platform's windows are; 16-colour
// terminals get a white field and dark grey for what is disabled.
const InkColours INKS[] = {
    {Ink::Desktop, WHITE, CYAN, NORMAL, NORMAL},
    {Ink::Face, BLACK, WHITE, NORMAL, NORMAL},
    {Ink::Caption, WHITE, BLUE, BOLD, REVERSE},
    {Ink::CaptionMark, YELLOW, BLUE, BOLD, REVERSE | BOLD},
    {Ink::Disabled, BLACK, WHITE, DIM, DIM},
    {Ink::Field, BLACK, CYAN, NORMAL, UNDERLINE},
    {Ink::Selected, WHITE, BLUE, BOLD, REVERSE},
    {Ink::Focus, WHITE, BLUE, BOLD, REVERSE},
    {Ink::Button, BLACK, GREEN, NORMAL, BOLD},
    {Ink::Shadow, BLACK, BLACK, NORMAL, NORMAL},
    {Ink::EdgeDark, BLACK, WHITE, NORMAL, NORMAL},
    {Ink::EdgeLight, WHITE, WHITE, BOLD, NORMAL},
    {Ink::IconStop, WHITE, RED, BOLD, REVERSE},
    {Ink::IconQuestion, WHITE, BLUE, BOLD, REVERSE},
    {Ink::IconWarning, BLACK, YELLOW, NORMAL, REVERSE},
    {Ink::IconInfo, WHITE, BLUE, BOLD, REVERSE},
};

// The bright colours of 16-colour terminals.
constexpr short BRIGHT_BLACK = 8;
constexpr short BRIGHT_WHITE = 15;

unsigned Attr(Ink ink) { return drawing.inkAttributes[static_cast<int>(ink)]; }
int Pair(Ink ink) { return drawing.inkPairs[static_cast<int>(ink)]; }

bool OnScreen(int row, int col) {
  return row >= 0 && col >= 0 && row < ScreenRows() && col < ScreenColumns() && drawing.clip.Contains(col, row);
}

void Put(int row, int col, wchar_t ch, Ink ink, unsigned extra = NORMAL) {
  if (!OnScreen(row, col)) return;
  screen::Put(row, col, static_cast<char32_t>(ch), Attr(ink) | extra, Pair(ink));
}

// Line drawing: the Unicode box characters where the locale has them (they
// reach every UTF-8 terminal as they are), else the terminal's own line set.
enum class Line { Vertical, Horizontal, LowerLeft, LowerRight, Stipple };

void PutLine(int row, int col, Line line, Ink ink) {
  if (!OnScreen(row, col)) return;
  static const wchar_t UNICODE_LINES[] = {0x2502, 0x2500, 0x2514, 0x2518, 0x2592};
  if (drawing.unicode) {
    Put(row, col, UNICODE_LINES[static_cast<int>(line)], ink);
    return;
  }
  static const char VT100_LINES[] = {'x', 'q', 'm', 'j', 'a'};
  screen::PutLine(row, col, VT100_LINES[static_cast<int>(line)], Attr(ink), Pair(ink));
}

// What a character shows as: itself, or "?" for a control character, a byte
// that is not UTF-8, or a character the locale cannot show in the cells the
// layout gave it. Texts come through Visible first; an edit field's text,
// which the user edits, as it is.
wchar_t Glyph(uint32_t c) {
  if (c == utf8::INVALID || c < 0x20 || c == 0x7F || (c >= 0x80 && c < 0xA0)) return L'?';
  auto wide = static_cast<wchar_t>(c);
  return wcwidth(wide) == utf8::Cells(c) ? wide : L'?';
}

void PutAscii(int row, int col, const char* text, Ink ink) {
  for (int i = 0; text[i] != '\0'; i++) Put(row, col + i, static_cast<unsigned char>(text[i]), ink);
}

// ---- Controls

void DrawStatic(const Window* c) {
  Cells cells = WindowCells(c);
  int mnemonic = -1;
  std::string text = DisplayText(c, &mnemonic);
  text = Visible(text, &mnemonic);
  if (c->id == ID_STATUS && utf8::TextCells(text) > cells.Width()) {
    // "Unzipping NAME": the file's name is what may be shortened.
    size_t blank = text.find(' ');
    text = ShortenMiddle(text, blank == std::string::npos ? 0 : blank + 1, 0, cells.Width());
    mnemonic = -1;
  }
  Ink ink = (c->style & WS_DISABLED) ? Ink::Disabled : Ink::Face;
  auto lines = WrapText(text, cells.Width());
  DWORD align = c->style & 0x0F;
  for (size_t i = 0; i < lines.size() && static_cast<int>(i) < cells.Height(); i++) {
    auto [start, length] = lines[i];
    int spare = std::max(0, cells.Width() - utf8::TextCells(text, start, length));
    int col = cells.left + (align == SS_CENTER ? spare / 2 : align == SS_RIGHT ? spare : 0);
    PutText(cells.top + static_cast<int>(i), col, text, start, length, cells.Width(), ink, mnemonic);
  }
}

void DrawEdit(const Window* e) {
  Cells cells = WindowCells(e);
  bool disabled = (e->style & WS_DISABLED) != 0;
  bool focused = GetFocus() == e->handle;
  Ink field = disabled ? Ink::Disabled : Ink::Field;
  int row = cells.top;
  for (int col = cells.left; col < cells.right; col++) Put(row, col, L' ', field);
  size_t selectionStart = std::min(e->anchor, e->caret);
  size_t selectionEnd = std::max(e->anchor, e->caret);
  int columns = std::min(static_cast<int>(EditVisibleColumns(e)), cells.Width());
  for (size_t index = e->firstVisible, col = 0; index < e->text.size();) {
    size_t start = index;
    uint32_t c = utf8::NextCharacter(e->text, index);
    int width = utf8::Cells(c);
    if (static_cast<int>(col) + width > columns) break;
    // The platform hides the selection of a field without the focus.
    bool selected = focused && !disabled && start >= selectionStart && start < selectionEnd;
    // The program's paths read as Linux paths (host::ShownText).
    if (c == '\\') c = '/';
    Put(row, cells.left + static_cast<int>(col), Glyph(c), selected ? Ink::Selected : field);
    if (width == 2 && Glyph(c) == L'?') Put(row, cells.left + static_cast<int>(col) + 1, L'?', selected ? Ink::Selected : field);
    col += static_cast<size_t>(width);
  }
  if (ThreeDLook()) {
    // Sunken: dark at the left, light at the right.
    if (drawing.unicode) {
      Put(row, cells.left - 1, RIGHT_HALF, Ink::EdgeDark);
      Put(row, cells.right, LEFT_HALF, Ink::EdgeLight);
    } else {
      PutLine(row, cells.left - 1, Line::Vertical, Ink::EdgeDark);
    }
  }
}

void DrawCheckBox(const Window* b) {
  Cells cells = WindowCells(b);
  bool disabled = (b->style & WS_DISABLED) != 0;
  Ink face = disabled ? Ink::Disabled : Ink::Face;
  int row = cells.top;
  wchar_t mark = b->check ? L'X' : L' ';
  if (ThreeDLook() && drawing.unicode) {
    Put(row, cells.left, RIGHT_HALF, Ink::EdgeDark);
    Put(row, cells.left + 1, mark, disabled ? Ink::Disabled : Ink::Field);
    Put(row, cells.left + 2, LEFT_HALF, Ink::EdgeLight);
  } else {
    Put(row, cells.left, L'[', face);
    Put(row, cells.left + 1, mark, ThreeDLook() && !disabled ? Ink::Field : face);
    Put(row, cells.left + 2, L']', face);
  }
  int mnemonic = -1;
  std::string label = DisplayText(b, &mnemonic);
  label = Visible(label, &mnemonic);
  bool focused = GetFocus() == b->handle;
  Ink ink = disabled ? Ink::Disabled : focused ? Ink::Focus : Ink::Face;
  PutText(row, cells.left + 4, label, 0, label.size(), cells.Width() - 4, ink, mnemonic);
}

void DrawControl(const Window* c) {
  switch (c->kind) {
    case WindowKind::Static:
      DrawStatic(c);
      break;
    case WindowKind::Edit:
      DrawEdit(c);
      break;
    case WindowKind::Button: {
      if (IsCheckBox(c)) {
        DrawCheckBox(c);
        break;
      }
      int mnemonic = -1;
      std::string label = DisplayText(c, &mnemonic);
      label = Visible(label, &mnemonic);
      ButtonLook look;
      look.focused = GetFocus() == c->handle;
      look.isDefault = (c->style & BS_TYPEMASK) == BS_DEFPUSHBUTTON;
      look.pressed = c->pressed;
      look.disabled = (c->style & WS_DISABLED) != 0;
      DrawPushButton(WindowCells(c), label, mnemonic, look);
      break;
    }
    default:
      break;
  }
}

// " 42% [########------------] " at the right of the bottom frame row,
// where it hides no text of the dialog.
void DrawGauge(const Cells& window) {
  if (drawing.gaugePermille < 0) return;
  int done = drawing.gaugePermille * GAUGE_BAR_WIDTH / 1000;
  char text[GAUGE_BAR_WIDTH + 16];
  int n = std::snprintf(text, sizeof text, " %3d%% [", drawing.gaugePermille / 10);
  for (int i = 0; i < GAUGE_BAR_WIDTH; i++) text[n++] = i < done ? '#' : '-';
  text[n++] = ']';
  text[n++] = ' ';
  text[n] = '\0';
  int col = window.right - 2 - n;
  if (col <= window.left) return;
  PutAscii(window.bottom - 1, col, text, Ink::Face);
}

void DrawDialog(const Window* d, bool busyHere) {
  Cells window = WindowCells(d);
  drawing.clip = {0, 0, ScreenColumns(), ScreenRows()};
  if (ThreeDLook()) DrawShadow(window);
  drawing.clip = window;
  Fill(window, Ink::Face);
  if (IsFramed(d)) DrawFrame(window, Visible(d->text), busyHere);
  if (busyHere) DrawGauge(window);
  drawing.clip = ClientCells(d);
  for (HWND h : d->children) {
    const Window* c = FindWindow(h);
    if (c != nullptr && IsVisibleWindow(c)) DrawControl(c);
  }
  drawing.clip = {0, 0, ScreenColumns(), ScreenRows()};
}

// The terminal's cursor stands for the caret of the focused edit field; it
// is hidden while the hourglass shows, while a box is up, and elsewhere.
void PlaceCursor() {
  const Window* e = FindWindow(GetFocus());
  if (!Busy() && !BoxOpen() && e != nullptr && e->kind == WindowKind::Edit && (e->style & WS_DISABLED) == 0 &&
      e->parent == ActiveDialog() && IsShown(e->parent)) {
    Cells cells = WindowCells(e);
    int col = cells.left + utf8::TextCells(e->text, e->firstVisible, e->caret - std::min(e->caret, e->firstVisible));
    if (cells.top >= 0 && cells.top < ScreenRows() && col >= 0 && col < ScreenColumns()) {
      screen::PlaceCursor(cells.top, col);
      return;
    }
  }
  screen::PlaceCursor(-1, 0);
}

}  // namespace

void StartInks() {
  drawing.colours = screen::HasColours() && screen::PairCount() > INK_COUNT;
  bool sixteen = drawing.colours && screen::ColourCount() >= 16;
  for (const InkColours& c : INKS) {
    int index = static_cast<int>(c.ink);
    if (!drawing.colours) {
      drawing.inkAttributes[index] = c.mono;
      continue;
    }
    short foreground = c.foreground;
    short background = c.background;
    unsigned extra = c.extra;
    if (sixteen && c.ink == Ink::Field) background = BRIGHT_WHITE;
    if (sixteen && c.ink == Ink::Disabled) {
      foreground = BRIGHT_BLACK;
      extra = NORMAL;
    }
    if (sixteen && c.ink == Ink::EdgeLight) {
      foreground = BRIGHT_WHITE;
      extra = NORMAL;
    }
    screen::SetPair(index + 1, foreground, background);
    drawing.inkAttributes[index] = extra;
    drawing.inkPairs[index] = index + 1;
  }
  drawing.unicode = wcwidth(LOWER_HALF) == 1 && wcwidth(UPPER_HALF) == 1;
  drawing.clip = {0, 0, ScreenColumns(), ScreenRows()};
}

bool Busy() { return ScreenCursor() == WaitCursor(); }

void SetGauge(int permille) { drawing.gaugePermille = permille; }

bool RedrawGauge() {
  const Window* d = FindWindow(ActiveDialog());
  if (TooSmall() || d == nullptr || !Busy() || BoxOpen() || !IsShown(d->handle) || !IsFramed(d)) return false;
  Cells window = WindowCells(d);
  drawing.clip = window;
  DrawGauge(window);
  drawing.clip = {0, 0, ScreenColumns(), ScreenRows()};
  PlaceCursor();
  screen::Refresh();
  return true;
}

std::string Visible(const std::string& text, int* mnemonic) {
  std::string shown;
  int moved = mnemonic != nullptr ? *mnemonic : -1;
  for (size_t at = 0; at < text.size();) {
    size_t start = at;
    uint32_t c = utf8::NextCharacter(text, at);
    if (mnemonic != nullptr && *mnemonic == static_cast<int>(start)) moved = static_cast<int>(shown.size());
    if (c != '\n' && (c == utf8::INVALID || utf8::IsControl(c))) {
      shown += utf8::Escaped(std::string_view(text).substr(start, at - start));
    } else if (c == '\\') {
      // The program's paths read as Linux paths (host::ShownText).
      shown += '/';
    } else if (text.compare(start, at - start, host::OWN_NAME_BACKSLASH) == 0) {
      shown += '\\';
    } else {
      shown.append(text, start, at - start);
    }
  }
  if (mnemonic != nullptr) *mnemonic = moved;
  return shown;
}

std::string ShortenMiddle(const std::string& text, size_t head, size_t tail, int width) {
  int cells = utf8::TextCells(text);
  if (cells <= width || width <= 0) return cells <= width ? text : std::string();
  const std::string ellipsis = drawing.unicode ? "\u2026" : "...";
  int ellipsisCells = drawing.unicode ? 1 : 3;
  if (width <= ellipsisCells) return text.substr(0, utf8::BytesInCells(text, 0, width));
  head = std::min(head, text.size());
  tail = std::min(tail, text.size() - head);
  int fixed = utf8::TextCells(text, 0, head) + utf8::TextCells(text, text.size() - tail, tail);
  // Too little room beside what is kept: the middle of the whole text goes.
  if (fixed + ellipsisCells + 2 > width) {
    head = 0;
    tail = 0;
    fixed = 0;
  }
  std::string middle = text.substr(head, text.size() - head - tail);
  int room = width - fixed - ellipsisCells;
  int front = (room + 1) / 2;
  size_t frontBytes = utf8::BytesInCells(middle, 0, front);
  // The back: the last characters that fit in what the front left.
  int back = room - utf8::TextCells(middle, 0, frontBytes);
  size_t backStart = middle.size();
  for (int used = 0; backStart > frontBytes;) {
    size_t previous = utf8::PreviousStart(middle, backStart);
    size_t at = previous;
    int c = utf8::Cells(utf8::NextCharacter(middle, at));
    if (used + c > back) break;
    used += c;
    backStart = previous;
  }
  return text.substr(0, head) + middle.substr(0, frontBytes) + ellipsis + middle.substr(backStart) +
         text.substr(text.size() - tail);
}

void Fill(const Cells& cells, Ink ink) {
  for (int row = cells.top; row < cells.bottom; row++) {
    for (int col = cells.left; col < cells.right; col++) Put(row, col, L' ', ink);
  }
}

void PutText(int row, int col, const std::string& text, size_t start, size_t length, int width, Ink ink,
             int underline, bool bold) {
  if (start >= text.size()) return;
  size_t end = std::min(text.size(), start + std::min(length, text.size()));
  int used = 0;
  for (size_t index = start; index < end;) {
    size_t at = index;
    uint32_t c = utf8::NextCharacter(text, index);
    int cells = utf8::Cells(c);
    if (used + cells > width) break;
    unsigned extra = static_cast<int>(at) == underline ? UNDERLINE : NORMAL;
    if (bold) extra |= BOLD;
    wchar_t glyph = Glyph(c);
    Put(row, col + used, glyph, ink, extra);
    // A wide character the locale cannot show still fills its two cells.
    if (cells == 2 && glyph == L'?') Put(row, col + used + 1, L'?', ink, extra);
    used += cells;
  }
}

void DrawFrame(const Cells& w, const std::string& caption, bool busy) {
  bool raised = ThreeDLook();
  Ink light = raised ? Ink::EdgeLight : Ink::Face;
  Ink dark = raised ? Ink::EdgeDark : Ink::Face;
  for (int col = w.left; col < w.right; col++) Put(w.top, col, L' ', Ink::Caption);
  for (int row = w.top + 1; row < w.bottom - 1; row++) {
    PutLine(row, w.left, Line::Vertical, light);
    PutLine(row, w.right - 1, Line::Vertical, dark);
  }
  PutLine(w.bottom - 1, w.left, Line::LowerLeft, light);
  for (int col = w.left + 1; col < w.right - 1; col++) PutLine(w.bottom - 1, col, Line::Horizontal, dark);
  PutLine(w.bottom - 1, w.right - 1, Line::LowerRight, dark);
  // The caption is centred in what the busy mark leaves of the bar. Too
  // long, a file name in brackets at its end ("Title [name]") is shortened
  // in the middle, the brackets kept.
  int room = std::max(0, w.Width() - 2 - (busy ? BUSY_MARK_WIDTH + 1 : 0));
  size_t open = caption.rfind('[');
  bool named = open != std::string::npos && !caption.empty() && caption.back() == ']';
  std::string shown = ShortenMiddle(caption, named ? open + 1 : 0, named ? 1 : 0, room);
  int length = utf8::TextCells(shown);
  int col = w.left + 1 + std::max(0, (w.Width() - 2 - length) / 2);
  if (busy) col = std::min(col, w.right - 2 - BUSY_MARK_WIDTH - length);
  PutText(w.top, std::max(col, w.left + 1), shown, 0, shown.size(), length, Ink::Caption);
  if (busy) PutAscii(w.top, w.right - 1 - BUSY_MARK_WIDTH, BUSY_MARK, Ink::CaptionMark);
}

void DrawShadow(const Cells& w) {
  // Two columns at the right, as a cell is twice as high as it is wide.
  Cells right = {w.right, w.top + 1, w.right + 2, w.bottom + 1};
  Cells below = {w.left + 2, w.bottom, w.right, w.bottom + 1};
  for (const Cells& part : {right, below}) {
    if (drawing.colours) {
      Fill(part, Ink::Shadow);
      continue;
    }
    for (int row = part.top; row < part.bottom; row++) {
      for (int col = part.left; col < part.right; col++) PutLine(row, col, Line::Stipple, Ink::Desktop);
    }
  }
}

void DrawPushButton(const Cells& cells, const std::string& label, int mnemonic, ButtonLook look) {
  int row = cells.top;
  int width = cells.Width();
  int length = utf8::TextCells(label);
  if (!ThreeDLook()) {
    Ink ink = look.disabled ? Ink::Disabled : look.focused || look.pressed ? Ink::Focus : Ink::Face;
    for (int col = cells.left; col < cells.right; col++) Put(row, col, L' ', ink);
    Put(row, cells.left, L'[', ink, look.isDefault ? BOLD : NORMAL);
    Put(row, cells.right - 1, L']', ink, look.isDefault ? BOLD : NORMAL);
    int inner = std::max(width - 2, 0);
    int shown = std::min(length, inner);
    if (look.isDefault && inner >= shown + 4) {
      Put(row, cells.left + 1, L'>', ink, BOLD);
      Put(row, cells.right - 2, L'<', ink, BOLD);
    }
    PutText(row, cells.left + 1 + (inner - shown) / 2, label, 0, label.size(), shown, ink, mnemonic, look.isDefault);
    return;
  }
  // Raised: a face one cell narrower than the button and a shadow edge at
  // its right and below; pressed, the face moves onto its shadow.
  int faceLeft = cells.left + (look.pressed ? 1 : 0);
  int faceWidth = std::max(width - 1, 1);
  Ink ink = look.disabled ? Ink::Disabled : look.focused ? Ink::Focus : Ink::Button;
  for (int col = faceLeft; col < faceLeft + faceWidth; col++) Put(row, col, L' ', ink);
  int shown = std::min(length, faceWidth);
  if (look.isDefault && faceWidth >= shown + 4) {
    Put(row, faceLeft, L'>', ink, BOLD);
    Put(row, faceLeft + faceWidth - 1, L'<', ink, BOLD);
  }
  PutText(row, faceLeft + (faceWidth - shown) / 2, label, 0, label.size(), shown, ink, mnemonic, look.isDefault);
  if (look.pressed) return;
  if (drawing.unicode) {
    Put(row, cells.left + faceWidth, LOWER_HALF, Ink::EdgeDark);
    for (int col = cells.left + 1; col <= cells.left + faceWidth; col++) Put(row + 1, col, UPPER_HALF, Ink::EdgeDark);
  } else {
    Put(row, cells.left + faceWidth, L' ', Ink::Shadow);
    for (int col = cells.left + 1; col <= cells.left + faceWidth; col++) Put(row + 1, col, L' ', Ink::Shadow);
  }
}

bool RedrawControl(HWND handle) {
  const Window* c = FindWindow(handle);
  if (TooSmall() || c == nullptr || c->kind == WindowKind::Dialog || BoxOpen() || !IsVisibleWindow(c)) return false;
  const Window* d = FindWindow(c->parent);
  // Only on the dialog in front: nothing covers it.
  if (d == nullptr || d->handle != ActiveDialog() || !IsShown(d->handle)) return false;
  // What the control covers, with what the 3D look draws beside it: a
  // push button's shadow below, an edit field's edges at its sides.
  Cells area = WindowCells(c);
  if (ThreeDLook() && IsPushButton(c)) area.bottom++;
  if (ThreeDLook() && c->kind == WindowKind::Edit) {
    area.left--;
    area.right++;
  }
  drawing.clip = ClientCells(d);
  Fill(area, Ink::Face);
  DrawControl(c);
  drawing.clip = {0, 0, ScreenColumns(), ScreenRows()};
  PlaceCursor();
  screen::Refresh();
  return true;
}

namespace {

// The cells a shown dialog needs, its 3D shadow included.
std::pair<int, int> NeededCells() {
  int width = 0;
  int height = 0;
  for (HWND h : Dialogs()) {
    const Window* d = FindWindow(h);
    if (d == nullptr || d->ended || !IsShown(h) || !IsVisibleWindow(d)) continue;
    Cells cells = WindowCells(d);
    width = std::max(width, cells.Width() + (ThreeDLook() ? 2 : 0));
    height = std::max(height, cells.Height() + (ThreeDLook() ? 1 : 0));
  }
  return {width, height};
}

}  // namespace

bool TooSmall() {
  auto [width, height] = NeededCells();
  return width > ScreenColumns() || height > ScreenRows();
}

void Redraw() {
  drawing.clip = {0, 0, ScreenColumns(), ScreenRows()};
  Fill(drawing.clip, Ink::Desktop);
  if (TooSmall()) {
    // A clipped dialog would still take keys on controls nobody sees: one
    // line asks for room instead, and input waits for it.
    auto [width, height] = NeededCells();
    // Short enough for 40 columns whole; narrower, it wraps.
    std::string request = "Enlarge terminal to " + std::to_string(width) + "x" + std::to_string(height) + " (now " +
                          std::to_string(ScreenColumns()) + "x" + std::to_string(ScreenRows()) + ")";
    auto lines = WrapText(request, ScreenColumns());
    int row = std::max(0, (ScreenRows() - static_cast<int>(lines.size())) / 2);
    for (auto [start, length] : lines) {
      int cells = utf8::TextCells(request, start, length);
      PutText(row++, std::max(0, (ScreenColumns() - cells) / 2), request, start, length, ScreenColumns(), Ink::Desktop);
    }
    screen::PlaceCursor(-1, 0);
    screen::Refresh();
    return;
  }
  HWND active = ActiveDialog();
  bool marked = false;
  for (HWND h : Dialogs()) {
    const Window* d = FindWindow(h);
    if (d == nullptr || d->ended || !IsShown(h) || !IsVisibleWindow(d)) continue;
    bool busyHere = Busy() && h == active && IsFramed(d);
    marked = marked || busyHere;
    DrawDialog(d, busyHere);
  }
  // Busy with no dialog to show it on: the mark stands in the corner.
  if (Busy() && !marked) PutAscii(0, ScreenColumns() - BUSY_MARK_WIDTH, BUSY_MARK, Ink::CaptionMark);
  DrawOpenBox();
  PlaceCursor();
  screen::Refresh();
}

}  // namespace desktop::terminal
