// The terminal front-end of the desktop: what its files share.
//
// The screen (terminal_screen.h) keeps no picture of its own: whenever
// something changes, the whole screen is drawn again from the model (the
// desktop's windows, the message box being shown, the cursor) and the screen
// layer sends the terminal only the cells that differ.
//
//   terminal.cpp         start, the front-end itself, the way out
//   terminal_input.cpp   keys and mouse, posted as the desktop's messages
//   terminal_layout.cpp  dialog units to character cells, hit tests
//   terminal_draw.cpp    inks, dialogs and their controls, the whole screen
//   terminal_box.cpp     message boxes
//   terminal_screen.cpp  the terminal's cells and keys, over its terminfo
//                        description
//
// Only terminal_screen.cpp includes <term.h>, whose macros name every
// terminal capability and clash with everything.
#pragma once

#include <cstddef>
#include <string>
#include <utility>
#include <vector>

#include "platform/common/desktop/desktop.h"
#include "platform/common/desktop/front_end.h"

namespace desktop::terminal {

// A rectangle of character cells on the screen; right and bottom are
// exclusive.
struct Cells {
  int left = 0;
  int top = 0;
  int right = 0;
  int bottom = 0;
  int Width() const { return right - left; }
  int Height() const { return bottom - top; }
  bool Contains(int col, int row) const { return col >= left && col < right && row >= top && row < bottom; }
};

// ---- Layout (terminal_layout.cpp)

// A dialog's whole window (frame and caption row included), or a control's
// cells on the screen.
Cells WindowCells(const Window* window);
Cells ClientCells(const Window* dialog);
// A dialog with a frame: its top row is the caption bar.
bool IsFramed(const Window* dialog);
// Moves every dialog to the centre of a screen of this size, as the program
// placed it on the screen it started on.
void Recentre(int columns, int rows);

// What lies under a cell of the screen: a control or the active dialog, the
// area of the dialog (HTCLIENT, HTCAPTION, HTBORDER), and a desktop point
// inside that window standing for the cell.
struct Hit {
  HWND window = nullptr;  // 0: nothing of the program
  int area = HTCLIENT;
  POINT screen = {0, 0};
  POINT client = {0, 0};  // the same point in the window's client area
};
Hit HitTest(int col, int row);
// The point of a cell relative to a window that was hit before (the window
// holding the mouse button): outside it when the cell is.
POINT ClientPointOf(const Window* window, int col, int row);

// Lines of a text wrapped to a width: each a start and length in the text.
// Lines break at "\n" and between words; a word longer than the width is split.
std::vector<std::pair<size_t, size_t>> WrapText(const std::string& text, int width);


// ---- Dialogs on the screen (terminal.cpp)

// Whether the dialog has been initialized and is not yet ended.
bool IsShown(HWND dialog);
// Screen size in cells.
int ScreenColumns();
int ScreenRows();

// ---- Drawing (terminal_draw.cpp)

// What a cell shows, chosen by role; colours where the terminal has them,
// plain attributes where not.
enum class Ink {
  Desktop,
  Face,  // dialog and box background, their texts
  Caption,
  CaptionMark,  // the hourglass on the caption bar
  Disabled,
  Field,  // edit field
  Selected,  // selected text of an edit field
  Focus,  // the focused check box or push button
  Button,  // a raised push button (3D look)
  Shadow,  // the dialog's shadow (3D look)
  EdgeDark,  // the dark edge of a raised or sunken control (3D look)
  EdgeLight,
  IconStop,
  IconQuestion,
  IconWarning,
  IconInfo,
};

// Sets up the inks once the screen exists.
void StartInks();
// A text as the terminal shows it: "/" where the program's paths hold "\"
// (host::ShownText), and each control character but the line break (where
// the layout breaks the line), and each byte that is not UTF-8, as \xHH, as
// the transcript writes them. A mnemonic's index, if given, moves with the
// text before it.
std::string Visible(const std::string& text, int* mnemonic = nullptr);
// The text in at most width cells: whole when it fits; else the middle of
// its part [head, size - tail) gives way to an ellipsis, so that what comes
// before and after that part (a title, a closing bracket), and the start and
// end of a file name, stay. When that part leaves too little room, the middle
// of the whole text goes.
std::string ShortenMiddle(const std::string& text, size_t head, size_t tail, int width);
// Everything, drawn again and sent to the terminal.
void Redraw();
// Whether the terminal is too small for a shown dialog: the screen then
// asks to be enlarged, and keys and clicks wait.
bool TooSmall();
// One control drawn again and sent, when nothing can lie over it; false
// when only the whole screen will do.
bool RedrawControl(HWND control);
// Drawing for the message box (terminal_box.cpp).
void Fill(const Cells& cells, Ink ink);
// The UTF-8 text's bytes [start, start + length) from column col of row, in
// at most width cells (a wide character takes two and is never cut);
// underline is the byte index in text of a character to underline, or -1.
void PutText(int row, int col, const std::string& text, size_t start, size_t length, int width, Ink ink,
             int underline = -1, bool bold = false);
void DrawFrame(const Cells& window, const std::string& caption, bool busy);
void DrawShadow(const Cells& window);
struct ButtonLook {
  bool focused = false;
  bool isDefault = false;
  bool pressed = false;
  bool disabled = false;
};
void DrawPushButton(const Cells& cells, const std::string& label, int mnemonic, ButtonLook look);
// Whether the hourglass is on the screen now.
bool Busy();
// The gauge of the package read so far, drawn on the frame below the status
// line while the hourglass shows: in thousandths, or -1 for none.
void SetGauge(int permille);
// The gauge alone drawn again and sent; false when it is not on the screen.
bool RedrawGauge();

// ---- The way out (terminal.cpp)

// Gives the terminal back at once, without the screen layer: the sequences
// prepared when it was taken, and its saved modes (as after a fatal signal).
void RestoreAtOnce();

// ---- Message boxes (terminal_box.cpp)

int RunMessageBox(const MessageBoxRequest& box);
// The box being shown, over everything else; nothing when none is.
void DrawOpenBox();
bool BoxOpen();

// ---- Input (terminal_input.cpp)

// One thing the user did, in the desktop's terms.
struct Event {
  enum class Kind { None, Key, Mouse, Resize, Redraw };
  enum class Mouse { Press, Release, Click, Move };
  Kind kind = Kind::None;
  // Key: the virtual key and the Unicode character it types (0: none).
  UINT virtualKey = 0;
  UINT character = 0;
  bool alt = false;
  bool shift = false;  // also for the mouse
  // Mouse
  Mouse mouse = Mouse::Move;
  int col = 0;
  int row = 0;
};

// The next thing the user did; Kind::None for input that means nothing
// here, or, with wait false, when nothing has arrived. A wait on a terminal
// that has gone ends the program (exit code 255).
Event ReadEvent(bool wait);
// Posts a key or mouse event to the desktop; true when something was posted.
bool PostEvent(const Event& event);
// Shift pressed with a key or click is let go once the program has taken
// the messages: before the next input is read.
void ReleaseShift();

}  // namespace desktop::terminal
