// The terminal's screen and keyboard, as the terminal front-end uses them:
// a grid of character cells drawn in full and sent as the cells that differ
// from what the terminal shows, and the keys and mouse reports it sends.
//
// What the terminal understands comes from its terminfo description, read
// with the terminfo library (setupterm): every terminal type the machine has
// a description of works, and a description given as a file does too. The
// screen layer of a curses library is not used: the front-end draws its
// whole screen each time and needs none of its windows, pads or scrolling,
// and this is a small part of its size.
//
// Single-threaded; the signal handlers here (the window's size changed, the
// program stopped from the keyboard and continued) only set flags and write
// prepared sequences.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace desktop::terminal::screen {

// ---- Starting and ending

// Reads the description of the terminal type (nullptr: TERM's). False when
// none can be read; nothing is written to the terminal yet.
bool Describe(const char* type);
// Whether the terminal can move its cursor to a cell (TERM=dumb cannot).
bool CanPlaceCursor();
// A numeric capability of the description by its terminfo name, as the
// terminfo library's tigetnum answers: the value, -1 when the description
// lacks it, -2 when no numeric capability has the name. Values past 32767
// read as 32767.
int NumberCapability(const char* name);
// Takes the terminal: its input modes (characters as typed, no echo,
// Enter as CR, signals kept), the alternate screen, the keypad's
// application mode, mouse reports and a hidden cursor. The first Refresh
// clears the screen.
void Take();
// Gives the terminal back as it was before Take.
void Release();
// The sequences that undo what Take sent, for a signal handler to write.
std::string UndoSequences();
// Writes n bytes to fd, as many as it takes (a failure other than an
// interruption ends it); write(2) only, so safe in a signal handler.
void WriteAll(int fd, const char* p, size_t n);

// ---- The screen

int Columns();
int Rows();

enum Attribute : unsigned { NORMAL = 0, BOLD = 1, DIM = 2, REVERSE = 4, UNDERLINE = 8 };
enum Colour : short { BLACK, RED, GREEN, YELLOW, BLUE, MAGENTA, CYAN, WHITE };
// Whether the terminal has colours, how many, and how many pairs of them.
bool HasColours();
int ColourCount();
int PairCount();
// Pair 0 is the terminal's own colours; pairs from 1 are set here.
void SetPair(int pair, short foreground, short background);

// A character in the cell; a wide one takes the next cell too.
void Put(int row, int col, char32_t c, unsigned attributes, int pair);
// A character of the terminal's line-drawing set, named by its VT100 letter
// ('x' vertical, 'q' horizontal, 'm' and 'j' lower corners, 'a' stipple).
void PutLine(int row, int col, char letter, unsigned attributes, int pair);
// Where the cursor shows after the next Refresh; row -1 hides it.
void PlaceCursor(int row, int col);
// Sends the cells that changed, then places the cursor.
void Refresh();
// The next Refresh clears the terminal and sends every cell.
void ClearOnRefresh();

// ---- Input

enum class Key : uint32_t {
  Up = 1,
  Down,
  Left,
  Right,
  Home,
  End,
  Delete,
  Backspace,
  Enter,
  BackTab,
  Find,
  Select,
  ShiftHome,
  ShiftEnd,
  ShiftLeft,
  ShiftRight,
};
// Sequences sent for a key besides the one its description names.
void DefineKey(const char* sequence, Key key);
// How long the rest of a key's sequence may take to arrive after Esc.
void SetEscapeDelay(int milliseconds);

struct Input {
  enum class Kind { Nothing, Character, Key, Mouse, Resize };
  enum class Button { Press, Release, Move, Other };
  Kind kind = Kind::Nothing;
  // Character: the Unicode character; Key: a Key.
  uint32_t code = 0;
  // Mouse: what the left button did, and where (cells from 0).
  Button button = Button::Other;
  bool shift = false;
  int col = 0;
  int row = 0;
};
// The next thing the terminal sent, waiting at most timeoutMs (-1: until
// something comes). Nothing when the time ran out, a signal cut the wait
// short, or the terminal has gone. Resize when the window's size changed
// (or the program was continued after a stop): the next Refresh then
// sends the whole screen.
Input Read(int timeoutMs);

}  // namespace desktop::terminal::screen
