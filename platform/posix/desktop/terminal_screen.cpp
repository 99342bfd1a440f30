// The terminal's screen and keyboard over its terminfo description (see
// terminal_screen.h).
//
// The screen is two grids of cells: the one being drawn and the one the
// terminal shows. Refresh walks them row by row and sends, for each cell
// that differs, the cursor's move (when it is not already there), the
// cell's look (attributes, colours, the line-drawing set) and its
// character in the locale's encoding. The terminal's last cell is left
// alone where writing it would scroll the screen (automatic margins
// without the newline glitch).
//
// Input is read as bytes. A key's sequence (from the description, and
// those defined besides) is one key; its first bytes wait at most the
// escape delay for the rest. A mouse report (the description's kmous: SGR
// "CSI < b ; x ; y M/m" or the older "CSI M b x y") is one mouse event. Any
// other bytes are characters of the locale's encoding.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>
// The terminfo library's interface; its macros name every capability.
#include <term.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <vector>

#include "platform/posix/desktop/terminal_screen.h"

namespace desktop::terminal::screen {

void WriteAll(int fd, const char* p, size_t n) {
  while (n > 0) {
    ssize_t w = write(fd, p, n);
    if (w > 0) {
      p += w;
      n -= static_cast<size_t>(w);
    } else if (w < 0 && errno == EINTR) {
      continue;
    } else {
      return;
    }
  }
}

namespace {

constexpr int OUTPUT_FD = STDOUT_FILENO;
constexpr int INPUT_FD = STDIN_FILENO;
// A cell that holds the right half of the wide character before it.
constexpr char32_t CONTINUATION = 0xFFFFFFFF;
// A cell whose contents the terminal may show as anything: sent again.
constexpr char32_t UNKNOWN = 0xFFFFFFFE;
constexpr unsigned LINE_SET = 16;  // the character is of the line-drawing set

struct Cell {
  char32_t c = ' ';
  unsigned attributes = NORMAL;
  int pair = 0;
  bool operator==(const Cell& o) const { return c == o.c && attributes == o.attributes && pair == o.pair; }
  bool operator!=(const Cell& o) const { return !(*this == o); }
};

// Where the terminal's cursor is and the look it writes with; row -1: not
// known.
struct Pen {
  int row = -1;
  int col = 0;
  unsigned attributes = NORMAL;
  int pair = 0;
  bool known = false;  // whether attributes and pair are what the terminal has
};

struct KeySequence {
  std::string bytes;
  Key key;
};

struct Screen {
  bool described = false;
  bool taken = false;
  int rows = 24;
  int cols = 80;
  std::vector<Cell> drawn;  // what Put made
  std::vector<Cell> shown;  // what the terminal shows
  bool clearPending = true;
  Pen pen;
  int cursorRow = -1;
  int cursorCol = 0;
  int cursorShown = -1;  // -1 unknown, 0 hidden, 1 shown
  // Each pair's colours, -1 for none (set by SetPair; nothing is allocated
  // before the terminal is used).
  std::vector<short> pairForeground;
  std::vector<short> pairBackground;
  std::string out;

  // Input
  std::vector<KeySequence> keys;
  std::string mouseKey;  // the start of a mouse report, empty for none
  bool sgrMouse = false;
  int escapeDelay = 25;
  std::string pending;
  termios shellModes = {};
  bool haveShellModes = false;
  termios programModes = {};

  // Prepared for the signal handlers.
  std::string enter;  // what Take sends after the modes
  std::string leave;  // what Release sends before the modes
  int wakeRead = -1;
  int wakeWrite = -1;
  struct sigaction previousStop = {};
  struct sigaction previousResize = {};
  bool stopHandled = false;
};
Screen s;

volatile sig_atomic_t resized = 0;

const char* Have(const char* capability) {
  return capability != nullptr && capability != reinterpret_cast<const char*>(-1) ? capability : nullptr;
}

// An extended string capability of the description (XM, the mouse's
// switch, is one), found by name among its extended names.
const char* Extended(const char* name) {
  const TERMTYPE* t = reinterpret_cast<const TERMTYPE*>(cur_term);
  if (t == nullptr || t->ext_Names == nullptr) return nullptr;
  int first = t->ext_Booleans + t->ext_Numbers;
  for (int i = 0; i < t->ext_Strings; i++) {
    const char* n = t->ext_Names[first + i];
    if (n != nullptr && std::strcmp(n, name) == 0) {
      return Have(t->Strings[t->num_Strings - t->ext_Strings + i]);
    }
  }
  return nullptr;
}

int Number(short value) { return value; }

// tputs writes one character at a time through a function.
int Collect(int c) {
  s.out += static_cast<char>(c);
  return c;
}

void Send(const char* sequence, int affected = 1) {
  if (Have(sequence) != nullptr) tputs(sequence, affected, Collect);
}

void Append(std::string& to, const char* sequence) {
  if (Have(sequence) != nullptr) to += sequence;
}


void Flush() {
  WriteAll(OUTPUT_FD, s.out.data(), s.out.size());
  s.out.clear();
}

void MeasureWindow() {
  winsize size = {};
  int rows = 0;
  int cols = 0;
  if (ioctl(OUTPUT_FD, TIOCGWINSZ, &size) == 0) {
    rows = size.ws_row;
    cols = size.ws_col;
  }
  if (rows <= 0) rows = Number(lines);
  if (cols <= 0) cols = Number(columns);
  if (rows <= 0) rows = 24;
  if (cols <= 0) cols = 80;
  s.rows = rows;
  s.cols = cols;
  s.drawn.assign(static_cast<size_t>(rows) * static_cast<size_t>(cols), Cell{});
  s.shown.assign(s.drawn.size(), Cell{UNKNOWN, NORMAL, 0});
  s.clearPending = true;
  s.pen.row = -1;
  s.cursorShown = -1;
}

// ---- Looks

// The attributes the terminal cannot show together with colours (ncv).
unsigned WithoutColourClashes(unsigned attributes, int pair) {
  int clashes = Number(no_color_video);
  if (pair == 0 || clashes <= 0) return attributes;
  // ncv's bits: 2 underline, 4 reverse, 16 dim, 32 bold.
  if (clashes & 2) attributes &= ~UNDERLINE;
  if (clashes & 4) attributes &= ~REVERSE;
  if (clashes & 16) attributes &= ~DIM;
  if (clashes & 32) attributes &= ~BOLD;
  return attributes;
}

// setf and setb number the colours blue-green-red.
int OldColourNumber(int colour) {
  static const int ORDER[] = {0, 4, 2, 6, 1, 5, 3, 7};
  return colour >= 0 && colour < 8 ? ORDER[colour] : colour;
}

void SendColour(short colour, bool foreground) {
  if (colour < 0) return;
  const char* modern = Have(foreground ? set_a_foreground : set_a_background);
  if (modern != nullptr) {
    Send(tiparm(modern, static_cast<int>(colour)));
    return;
  }
  const char* old = Have(foreground ? set_foreground : set_background);
  if (old != nullptr) Send(tiparm(old, OldColourNumber(colour)));
}

void SetLook(unsigned attributes, int pair) {
  attributes = WithoutColourClashes(attributes, pair);
  if (s.pen.known && s.pen.attributes == attributes && s.pen.pair == pair) return;
  if (s.pen.known && (s.pen.attributes & LINE_SET) != 0) Send(exit_alt_charset_mode);
  Send(exit_attribute_mode);
  if (s.pen.pair != 0 || !s.pen.known) Send(orig_pair);
  if (attributes & BOLD) Send(enter_bold_mode);
  if (attributes & DIM) Send(enter_dim_mode);
  if (attributes & REVERSE) Send(Have(enter_reverse_mode) != nullptr ? enter_reverse_mode : enter_standout_mode);
  if (attributes & UNDERLINE) Send(enter_underline_mode);
  if (pair > 0 && static_cast<size_t>(pair) < s.pairForeground.size()) {
    SendColour(s.pairForeground[static_cast<size_t>(pair)], true);
    SendColour(s.pairBackground[static_cast<size_t>(pair)], false);
  }
  if (attributes & LINE_SET) Send(enter_alt_charset_mode);
  s.pen.attributes = attributes;
  s.pen.pair = pair;
  s.pen.known = true;
}

void MoveTo(int row, int col) {
  if (s.pen.row == row && s.pen.col == col) return;
  // Some terminals cannot move in a look other than the plain one.
  if (!move_standout_mode && s.pen.known && (s.pen.attributes != NORMAL || s.pen.pair != 0)) SetLook(NORMAL, 0);
  Send(tiparm(cursor_address, row, col));
  s.pen.row = row;
  s.pen.col = col;
}

// A character of the line-drawing set as the terminal has it (acsc), or a
// plain one standing in.
char LineCharacter(char letter) {
  const char* map = Have(acs_chars);
  if (map != nullptr && Have(enter_alt_charset_mode) != nullptr) {
    for (size_t i = 0; map[i] != '\0' && map[i + 1] != '\0'; i += 2) {
      if (map[i] == letter) return map[i + 1];
    }
  }
  return '\0';
}

char PlainLine(char letter) {
  switch (letter) {
    case 'x': return '|';
    case 'q': return '-';
    case 'a': return ':';
    default: return '+';
  }
}

void SendCharacter(char32_t c) {
  char bytes[MB_LEN_MAX];
  mbstate_t state = {};
  size_t n = std::wcrtomb(bytes, static_cast<wchar_t>(c), &state);
  if (n == static_cast<size_t>(-1)) {
    s.out += '?';
  } else {
    s.out.append(bytes, n);
  }
}

int WidthOf(char32_t c) {
  int w = wcwidth(static_cast<wchar_t>(c));
  return w < 0 ? 1 : w;
}

Cell& At(std::vector<Cell>& grid, int row, int col) {
  return grid[static_cast<size_t>(row) * static_cast<size_t>(s.cols) + static_cast<size_t>(col)];
}

void SendCell(int row, int col) {
  Cell& cell = At(s.drawn, row, col);
  int width = (cell.attributes & LINE_SET) != 0 ? 1 : WidthOf(cell.c);
  // Writing the last cell would scroll a terminal with automatic margins
  // that has no newline glitch.
  if (row == s.rows - 1 && col + width >= s.cols && auto_right_margin && !eat_newline_glitch) return;
  MoveTo(row, col);
  SetLook(cell.attributes, cell.pair);
  if (cell.attributes & LINE_SET) {
    char shown = LineCharacter(static_cast<char>(cell.c));
    s.out += shown != '\0' ? shown : PlainLine(static_cast<char>(cell.c));
  } else {
    SendCharacter(cell.c);
  }
  At(s.shown, row, col) = cell;
  if (width == 2 && col + 1 < s.cols) At(s.shown, row, col + 1) = At(s.drawn, row, col + 1);
  s.pen.col += width;
  // At the right margin the cursor's place is the terminal's choice.
  if (s.pen.col >= s.cols) s.pen.row = -1;
}

// ---- Signals

void WakeReader() {
  if (s.wakeWrite >= 0) {
    char byte = 0;
    ssize_t ignored = write(s.wakeWrite, &byte, 1);
    (void)ignored;
  }
}

void OnResize(int) {
  int saved = errno;
  resized = 1;
  WakeReader();
  errno = saved;
}

void OnStop(int) {
  int saved = errno;
  WriteAll(OUTPUT_FD, s.leave.data(), s.leave.size());
  if (s.haveShellModes) tcsetattr(OUTPUT_FD, TCSADRAIN, &s.shellModes);
  // Stopped here, with the default handling, until continued.
  struct sigaction ours = {};
  struct sigaction plain = {};
  plain.sa_handler = SIG_DFL;
  sigemptyset(&plain.sa_mask);
  sigaction(SIGTSTP, &plain, &ours);
  sigset_t stop;
  sigemptyset(&stop);
  sigaddset(&stop, SIGTSTP);
  sigprocmask(SIG_UNBLOCK, &stop, nullptr);
  kill(getpid(), SIGTSTP);
  sigaction(SIGTSTP, &ours, nullptr);
  if (s.haveShellModes) tcsetattr(OUTPUT_FD, TCSADRAIN, &s.programModes);
  WriteAll(OUTPUT_FD, s.enter.data(), s.enter.size());
  // The screen is drawn again whole: the shell wrote over it.
  resized = 1;
  WakeReader();
  errno = saved;
}

void SetHandlers() {
  if (s.wakeRead < 0) {
    int ends[2];
    if (pipe(ends) == 0) {
      for (int fd : ends) {
        fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
        fcntl(fd, F_SETFD, FD_CLOEXEC);
      }
      s.wakeRead = ends[0];
      s.wakeWrite = ends[1];
    }
  }
  struct sigaction action = {};
  action.sa_handler = OnResize;
  sigemptyset(&action.sa_mask);
  sigaction(SIGWINCH, &action, &s.previousResize);
  // A stop from the keyboard gives the terminal back for the while; left
  // as it is where the program was started with it handled or ignored.
  sigaction(SIGTSTP, nullptr, &s.previousStop);
  s.stopHandled = s.previousStop.sa_handler == SIG_DFL;
  if (s.stopHandled) {
    action.sa_handler = OnStop;
    sigaction(SIGTSTP, &action, nullptr);
  }
}

void PutBackHandlers() {
  sigaction(SIGWINCH, &s.previousResize, nullptr);
  if (s.stopHandled) sigaction(SIGTSTP, &s.previousStop, nullptr);
  s.stopHandled = false;
}

// ---- Input

void AddKey(const char* sequence, Key key) {
  if (Have(sequence) == nullptr || *sequence == '\0') return;
  s.keys.push_back({sequence, key});
}

void ReadKeysOfDescription() {
  s.keys.clear();
  AddKey(key_up, Key::Up);
  AddKey(key_down, Key::Down);
  AddKey(key_left, Key::Left);
  AddKey(key_right, Key::Right);
  AddKey(key_home, Key::Home);
  AddKey(key_end, Key::End);
  AddKey(key_dc, Key::Delete);
  AddKey(key_backspace, Key::Backspace);
  AddKey(key_enter, Key::Enter);
  AddKey(key_btab, Key::BackTab);
  AddKey(key_find, Key::Find);
  AddKey(key_select, Key::Select);
  AddKey(key_shome, Key::ShiftHome);
  AddKey(key_send, Key::ShiftEnd);
  AddKey(key_sleft, Key::ShiftLeft);
  AddKey(key_sright, Key::ShiftRight);
  // Mouse reports: the description's start of one, or xterm's where the
  // description of an xterm-like terminal names none.
  s.mouseKey.clear();
  if (Have(key_mouse) != nullptr) {
    s.mouseKey = key_mouse;
  } else {
    const char* type = std::getenv("TERM");
    if (type != nullptr && std::strstr(type, "xterm") != nullptr) s.mouseKey = "\033[M";
  }
  s.sgrMouse = s.mouseKey == "\033[<";
}

// Waits up to timeoutMs (-1: for ever) for input or a signal's wake-up;
// reads what came into pending. False when nothing was read: the time ran
// out, a signal came, or the terminal has gone (end of file, an error).
bool Fill(int timeoutMs) {
  pollfd fds[2] = {{INPUT_FD, POLLIN, 0}, {s.wakeRead, POLLIN, 0}};
  int n = poll(fds, s.wakeRead >= 0 ? 2 : 1, timeoutMs);
  if (n <= 0) return false;
  if (s.wakeRead >= 0 && (fds[1].revents & POLLIN) != 0) {
    char drain[64];
    while (read(s.wakeRead, drain, sizeof drain) > 0) {
    }
  }
  if (fds[0].revents == 0) return false;
  char buffer[256];
  ssize_t got = read(INPUT_FD, buffer, sizeof buffer);
  if (got <= 0) return false;
  s.pending.append(buffer, static_cast<size_t>(got));
  return true;
}

bool StartsWith(const std::string& text, const std::string& start) {
  return text.size() >= start.size() && text.compare(0, start.size(), start) == 0;
}

// 1: a whole report (length in used), 0: not yet whole, -1: not a report.
int ParseMouse(Input& in, size_t& used) {
  const std::string& p = s.pending;
  size_t at = s.mouseKey.size();
  int button = 0;
  int x = 0;
  int y = 0;
  bool release = false;
  if (s.sgrMouse) {
    int values[3] = {0, 0, 0};
    for (int& value : values) {
      size_t start = at;
      while (at < p.size() && p[at] >= '0' && p[at] <= '9' && at - start < 6) value = value * 10 + (p[at++] - '0');
      if (at >= p.size()) return 0;
      if (at == start) return -1;
      if (&value != &values[2]) {
        if (p[at] != ';') return -1;
        at++;
      }
    }
    if (p[at] != 'M' && p[at] != 'm') return -1;
    release = p[at] == 'm';
    used = at + 1;
    button = values[0];
    x = values[1] - 1;
    y = values[2] - 1;
  } else {
    if (p.size() < at + 3) return 0;
    button = static_cast<unsigned char>(p[at]) - 32;
    x = static_cast<unsigned char>(p[at + 1]) - 33;
    y = static_cast<unsigned char>(p[at + 2]) - 33;
    used = at + 3;
    // The old report names no button on release.
    release = (button & 3) == 3;
  }
  in.kind = Input::Kind::Mouse;
  in.col = x;
  in.row = y;
  in.shift = (button & 4) != 0;
  bool motion = (button & 32) != 0;
  bool left = (button & 3) == 0 && (button & 64) == 0;
  if (motion) {
    in.button = Input::Button::Move;
  } else if (release && (left || !s.sgrMouse)) {
    in.button = Input::Button::Release;
  } else if (left && !release) {
    in.button = Input::Button::Press;
  } else {
    in.button = Input::Button::Other;
  }
  return 1;
}

// A key's sequence or a mouse report at the start of pending: 1 taken, 0
// could still become one, -1 is none.
int TakeSequence(Input& in) {
  const std::string& p = s.pending;
  bool prefix = false;
  if (!s.mouseKey.empty()) {
    if (StartsWith(p, s.mouseKey)) {
      size_t used = 0;
      int r = ParseMouse(in, used);
      if (r > 0) {
        s.pending.erase(0, used);
        return 1;
      }
      if (r == 0) prefix = true;
    } else if (StartsWith(s.mouseKey, p)) {
      prefix = true;
    }
  }
  const KeySequence* best = nullptr;
  for (const KeySequence& k : s.keys) {
    if (StartsWith(p, k.bytes)) {
      if (best == nullptr || k.bytes.size() > best->bytes.size()) best = &k;
    } else if (StartsWith(k.bytes, p)) {
      prefix = true;
    }
  }
  if (prefix) return 0;
  if (best != nullptr) {
    in.kind = Input::Kind::Key;
    in.code = static_cast<uint32_t>(best->key);
    s.pending.erase(0, best->bytes.size());
    return 1;
  }
  return -1;
}

// A character of the locale's encoding at the start of pending: 1 taken,
// 0 not whole yet, -1 not a character (its first byte is dropped).
int TakeCharacter(Input& in) {
  size_t most = std::min<size_t>(s.pending.size(), MB_LEN_MAX);
  for (size_t n = 1; n <= most; n++) {
    wchar_t c = 0;
    std::mbtowc(nullptr, nullptr, 0);
    int used = std::mbtowc(&c, s.pending.data(), n);
    if (used > 0) {
      in.kind = Input::Kind::Character;
      in.code = static_cast<uint32_t>(c);
      s.pending.erase(0, static_cast<size_t>(used));
      return 1;
    }
    if (used == 0) {
      in.kind = Input::Kind::Character;
      in.code = 0;
      s.pending.erase(0, 1);
      return 1;
    }
  }
  return s.pending.size() < MB_LEN_MAX && static_cast<unsigned char>(s.pending[0]) >= 0x80 ? 0 : -1;
}

}  // namespace

// ---- Starting and ending

bool Describe(const char* type) {
  int error = 0;
  TERMINAL* before = cur_term;
  if (setupterm(const_cast<char*>(type), OUTPUT_FD, &error) != 0) return false;
  // A description read before gives way to this one.
  if (before != nullptr && before != cur_term) del_curterm(before);
  s.described = true;
  return true;
}

bool CanPlaceCursor() { return s.described && Have(cursor_address) != nullptr; }

int NumberCapability(const char* name) {
  // The standard numeric capabilities in the order of the description's
  // Numbers (term.h's NUMCOUNT of them).
  static const char* const STANDARD[] = {"cols",   "it",    "lines", "lm",    "xmc",   "pb",     "vt",    "wsl",
                                         "nlab",   "lh",    "lw",    "ma",    "wnum",  "colors", "pairs", "ncv",
                                         "bufsz",  "spinv", "spinh", "maddr", "mjump", "mcs",    "mls",   "npins",
                                         "orc",    "orhi",  "orl",   "orvi",  "cps",   "widcs",  "btns",  "bitwin",
                                         "bitype", "OTug",  "OTdC",  "OTdN",  "OTdB",  "OTdT",   "OTkn"};
  static_assert(sizeof STANDARD / sizeof STANDARD[0] == NUMCOUNT);
  const TERMTYPE* t = reinterpret_cast<const TERMTYPE*>(cur_term);
  if (t == nullptr || name == nullptr) return -2;
  int index = -1;
  for (int i = 0; i < NUMCOUNT && index < 0; i++) {
    if (std::strcmp(STANDARD[i], name) == 0) index = i;
  }
  for (int i = 0; i < t->ext_Numbers && index < 0 && t->ext_Names != nullptr; i++) {
    const char* n = t->ext_Names[t->ext_Booleans + i];
    if (n != nullptr && std::strcmp(n, name) == 0) index = t->num_Numbers - t->ext_Numbers + i;
  }
  if (index < 0) return -2;
  return t->Numbers[index] >= 0 ? t->Numbers[index] : -1;
}

void Take() {
  s.haveShellModes = tcgetattr(OUTPUT_FD, &s.shellModes) == 0;
  s.programModes = s.shellModes;
  // Characters as they are typed, unechoed; Ctrl+C and Ctrl+Z still
  // signal; Enter reads as CR; input is not flushed on a signal.
  s.programModes.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO);
  s.programModes.c_lflag |= ISIG | NOFLSH;
  s.programModes.c_iflag &= ~static_cast<tcflag_t>(ICRNL | ISTRIP);
  s.programModes.c_cc[VMIN] = 1;
  s.programModes.c_cc[VTIME] = 0;
  if (s.haveShellModes) tcsetattr(OUTPUT_FD, TCSADRAIN, &s.programModes);

  ReadKeysOfDescription();
  s.enter.clear();
  Append(s.enter, enter_ca_mode);
  Append(s.enter, keypad_xmit);
  const char* mouseSwitch = Extended("XM");
  s.leave = "\030";  // CAN ends an escape sequence the program may have been cut off in
  if (mouseSwitch != nullptr) {
    Append(s.enter, tiparm(mouseSwitch, 1));
    Append(s.leave, tiparm(mouseSwitch, 0));
  } else if (!s.mouseKey.empty()) {
    s.enter += "\033[?1000h";
    s.leave += "\033[?1000l";
  }
  Append(s.enter, cursor_invisible);
  Append(s.leave, exit_attribute_mode);
  Append(s.leave, orig_pair);
  Append(s.leave, cursor_normal);
  Append(s.leave, keypad_local);
  Append(s.leave, exit_ca_mode);

  SetHandlers();
  MeasureWindow();
  s.out = s.enter;
  s.cursorShown = 0;
  Flush();
  s.taken = true;
}

void Release() {
  if (!s.taken) return;
  s.taken = false;
  s.out.clear();
  // The cursor is left on the bottom line, cleared, where a terminal
  // without an alternate screen goes on.
  SetLook(NORMAL, 0);
  Send(tiparm(cursor_address, s.rows - 1, 0));
  Send(clr_eol);
  s.out += s.leave.substr(1);
  Flush();
  if (s.haveShellModes) tcsetattr(OUTPUT_FD, TCSADRAIN, &s.shellModes);
  PutBackHandlers();
}

std::string UndoSequences() { return s.leave; }

// ---- The screen

int Columns() { return s.cols; }

int Rows() { return s.rows; }

bool HasColours() {
  return s.described && Number(max_colors) > 0 && Number(max_pairs) > 0 &&
         ((Have(set_a_foreground) != nullptr && Have(set_a_background) != nullptr) ||
          (Have(set_foreground) != nullptr && Have(set_background) != nullptr));
}

int ColourCount() { return HasColours() ? Number(max_colors) : 0; }

int PairCount() { return HasColours() ? Number(max_pairs) : 0; }

void SetPair(int pair, short foreground, short background) {
  if (pair <= 0) return;
  auto index = static_cast<size_t>(pair);
  if (s.pairForeground.size() <= index) {
    s.pairForeground.resize(index + 1, -1);
    s.pairBackground.resize(index + 1, -1);
  }
  s.pairForeground[index] = foreground;
  s.pairBackground[index] = background;
  // Cells already shown in the pair get its new colours.
  for (Cell& cell : s.shown) {
    if (cell.pair == pair) cell.c = UNKNOWN;
  }
  if (s.pen.pair == pair) s.pen.known = false;
}

void Put(int row, int col, char32_t c, unsigned attributes, int pair) {
  if (row < 0 || col < 0 || row >= s.rows || col >= s.cols) return;
  int width = WidthOf(c);
  if (width == 0) return;
  // A wide character that does not fit before the margin shows as a space.
  if (width == 2 && col + 1 >= s.cols) {
    c = ' ';
    width = 1;
  }
  Cell& here = At(s.drawn, row, col);
  // Writing over half of a wide character blanks the other half.
  if (here.c == CONTINUATION && col > 0) At(s.drawn, row, col - 1).c = ' ';
  if (col + 1 < s.cols && At(s.drawn, row, col + 1).c == CONTINUATION) At(s.drawn, row, col + 1).c = ' ';
  here = {c, attributes & ~LINE_SET, pair};
  if (width == 2) {
    Cell& right = At(s.drawn, row, col + 1);
    if (col + 2 < s.cols && At(s.drawn, row, col + 2).c == CONTINUATION) At(s.drawn, row, col + 2).c = ' ';
    right = {CONTINUATION, attributes & ~LINE_SET, pair};
  }
}

void PutLine(int row, int col, char letter, unsigned attributes, int pair) {
  Put(row, col, ' ', attributes, pair);
  if (row < 0 || col < 0 || row >= s.rows || col >= s.cols) return;
  At(s.drawn, row, col).c = static_cast<unsigned char>(letter);
  At(s.drawn, row, col).attributes |= LINE_SET;
}

void PlaceCursor(int row, int col) {
  s.cursorRow = row;
  s.cursorCol = col;
}

void Refresh() {
  if (!s.taken) return;
  if (s.clearPending) {
    s.clearPending = false;
    SetLook(NORMAL, 0);
    if (Have(clear_screen) != nullptr) {
      Send(clear_screen, s.rows);
      std::fill(s.shown.begin(), s.shown.end(), Cell{});
      s.pen.row = 0;
      s.pen.col = 0;
    } else {
      std::fill(s.shown.begin(), s.shown.end(), Cell{UNKNOWN, NORMAL, 0});
    }
  }
  for (int row = 0; row < s.rows; row++) {
    for (int col = 0; col < s.cols; col++) {
      const Cell& want = At(s.drawn, row, col);
      if (want.c == CONTINUATION) continue;
      bool rightChanged = col + 1 < s.cols && At(s.drawn, row, col + 1).c == CONTINUATION &&
                          At(s.drawn, row, col + 1) != At(s.shown, row, col + 1);
      if (want != At(s.shown, row, col) || rightChanged) SendCell(row, col);
    }
  }
  bool show = s.cursorRow >= 0 && s.cursorRow < s.rows && s.cursorCol >= 0 && s.cursorCol < s.cols;
  if (show) MoveTo(s.cursorRow, s.cursorCol);
  if (show && s.cursorShown != 1) {
    Send(cursor_normal);
    s.cursorShown = 1;
  } else if (!show && s.cursorShown != 0) {
    Send(cursor_invisible);
    s.cursorShown = 0;
  }
  Flush();
}

void ClearOnRefresh() { s.clearPending = true; }

// ---- Input

void DefineKey(const char* sequence, Key key) { AddKey(sequence, key); }

void SetEscapeDelay(int milliseconds) { s.escapeDelay = milliseconds; }

Input Read(int timeoutMs) {
  Input in;
  for (;;) {
    if (resized) {
      resized = 0;
      MeasureWindow();
      in.kind = Input::Kind::Resize;
      return in;
    }
    if (s.pending.empty()) {
      if (!Fill(timeoutMs)) {
        if (resized) continue;
        return in;
      }
    }
    int r = TakeSequence(in);
    // The rest of a sequence may still be on its way.
    while (r == 0 && Fill(s.escapeDelay)) r = TakeSequence(in);
    if (r > 0) return in;
    int c = TakeCharacter(in);
    while (c == 0 && Fill(s.escapeDelay)) c = TakeCharacter(in);
    if (c > 0) return in;
    // Bytes of no character: the first goes.
    s.pending.erase(0, 1);
    if (s.pending.empty()) return in;
  }
}

}  // namespace desktop::terminal::screen
