// The terminal front-end: the desktop shown with ncurses on the terminal the
// package was started from, and the ways back out of it.
//
// The terminal is put back however the program ends. DosExit (every normal
// end) ends curses as usual, through Exit, and so does an exit that bypasses
// it (atexit). A fatal signal or std::terminate cannot rely on curses (it
// may be the code that failed, and little is safe in a signal handler), so
// those write the sequences that undo what curses switched on (mouse
// reporting, colours, hidden cursor, keypad mode, the alternate screen),
// prepared at start, and set back the terminal modes saved before curses
// touched them; a signal is then raised again with the handling it had
// before, so the program ends as it would have.
//
// After curses has ended, the last text of the main dialog's status line
// (the result of the last run, or "Unzip Aborted") is written on the
// terminal, where it stays after the dialog has gone.
#include <curses.h>
#include <langinfo.h>
#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <set>

#include "platform/posix/desktop/terminal.h"
#include "platform/posix/host.h"

namespace desktop::terminal {

namespace {

// Esc alone must act at once; the sequences a terminal sends for its keys
// arrive within far less.
constexpr int ESCAPE_DELAY_MS = 25;
// What one look for input that has arrived may read before it returns.
constexpr int EVENTS_PER_LOOK = 32;
// The main dialog's status line.
constexpr int STATUS_CONTROL = 109;

const int FATAL_SIGNALS[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGSEGV, SIGABRT, SIGBUS, SIGFPE, SIGILL};
constexpr size_t SIGNAL_COUNT = sizeof FATAL_SIGNALS / sizeof FATAL_SIGNALS[0];

SCREEN* screen = nullptr;
volatile sig_atomic_t cursesOn = 0;
int terminalFd = -1;
termios savedModes;
bool haveModes = false;
// The sequences that undo curses' settings, kept where a signal handler can
// write them without allocating.
char undo[512];
size_t undoLength = 0;
struct sigaction previousActions[SIGNAL_COUNT];
bool handlersSet = false;
std::terminate_handler previousTerminate = nullptr;

std::set<HWND> shownDialogs;
std::string lastWords;

void AppendUndo(const char* sequence) {
  if (sequence == nullptr || sequence == reinterpret_cast<const char*>(-1)) return;
  size_t n = std::strlen(sequence);
  if (undoLength + n > sizeof undo) return;
  std::memcpy(undo + undoLength, sequence, n);
  undoLength += n;
}

void PrepareUndo() {
  undoLength = 0;
  // CAN ends an escape sequence that the program may have been cut off in.
  AppendUndo("\030");
  const char* mouseModes = tigetstr("XM");
  if (mouseModes != nullptr && mouseModes != reinterpret_cast<const char*>(-1)) {
    AppendUndo(tiparm(mouseModes, 0));
  } else if (has_mouse()) {
    // What curses itself sends to an xterm-like terminal without XM.
    AppendUndo("\033[?1000l");
  }
  for (const char* name : {"sgr0", "cnorm", "rmkx", "rmcup"}) AppendUndo(tigetstr(name));
}

// Safe in a signal handler: write(2) and tcsetattr(3) only.
void RestoreFromAnywhere() {
  if (!cursesOn) return;
  cursesOn = 0;
  int saved = errno;
  const char* p = undo;
  size_t left = undoLength;
  while (left > 0) {
    ssize_t n = write(terminalFd, p, left);
    if (n > 0) {
      p += n;
      left -= static_cast<size_t>(n);
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else {
      break;
    }
  }
  if (haveModes) tcsetattr(terminalFd, TCSADRAIN, &savedModes);
  errno = saved;
}

void EndCurses() {
  if (!cursesOn) return;
  endwin();
  cursesOn = 0;
  delscreen(screen);
  screen = nullptr;
}

void OnFatalSignal(int signal) {
  RestoreFromAnywhere();
  for (size_t i = 0; i < SIGNAL_COUNT; i++) {
    if (FATAL_SIGNALS[i] == signal) sigaction(signal, &previousActions[i], nullptr);
  }
  // Delivered once this handler returns, with the handling it had before
  // (the default one: the program ends by the signal).
  raise(signal);
}

void OnTerminate() {
  RestoreFromAnywhere();
  if (previousTerminate != nullptr) previousTerminate();
  std::abort();
}

void AtExit() { EndCurses(); }

void SetSignalHandlers() {
  for (size_t i = 0; i < SIGNAL_COUNT; i++) {
    sigaction(FATAL_SIGNALS[i], nullptr, &previousActions[i]);
    // A signal the program was started with ignored stays ignored.
    if (previousActions[i].sa_handler == SIG_IGN) continue;
    struct sigaction action = {};
    action.sa_handler = OnFatalSignal;
    sigemptyset(&action.sa_mask);
    sigaction(FATAL_SIGNALS[i], &action, nullptr);
  }
  handlersSet = true;
}

void PutBackSignalHandlers() {
  if (!handlersSet) return;
  for (size_t i = 0; i < SIGNAL_COUNT; i++) sigaction(FATAL_SIGNALS[i], &previousActions[i], nullptr);
  handlersSet = false;
}

// Curses reads and writes characters in the locale's encoding. A plain C
// locale would show nothing outside ASCII; terminals today speak UTF-8, so
// that is what such a locale is taken to mean.
void ChooseLocale() {
  std::setlocale(LC_CTYPE, "");
  const char* codeset = nl_langinfo(CODESET);
  if (codeset != nullptr && std::strcmp(codeset, "ANSI_X3.4-1968") == 0) std::setlocale(LC_CTYPE, "C.UTF-8");
}

class TerminalFrontEnd : public FrontEnd {
 public:
  int Columns() const override { return COLS; }
  int Rows() const override { return LINES; }
  bool IsTerminal() const override { return true; }

  void WaitForInput() override {
    ReleaseShift();
    Redraw();
    Take(ReadEvent(true));
  }

  void QueueFoundEmpty() override {
    ReleaseShift();
    for (int i = 0; i < EVENTS_PER_LOOK; i++) {
      Event e = ReadEvent(false);
      if (e.kind == Event::Kind::None || Take(e)) return;
    }
  }

  int ShowMessageBox(const MessageBoxRequest& box) override { return RunMessageBox(box); }

  // A control alone where it can be (the status line during a run is
  // painted once per file), else the whole screen.
  void Paint(HWND window) override {
    if (!RedrawControl(window)) Redraw();
  }

  void DialogShown(HWND dialog) override {
    shownDialogs.insert(dialog);
    Redraw();
  }

  void DialogEnded(HWND dialog, int) override {
    shownDialogs.erase(dialog);
    const Window* d = FindWindow(dialog);
    const Window* status = FindWindow(GetDlgItem(dialog, STATUS_CONTROL));
    if (d != nullptr && status != nullptr && !status->text.empty()) {
      lastWords = d->text + ": " + status->text;
    }
  }

  // The hourglass shows as the run starts, before its first file.
  void CursorChanged(HCURSOR) override { Redraw(); }

  void ThreeDLookChanged(bool) override { Redraw(); }

  void Exit(int) override {
    EndCurses();
    if (!lastWords.empty()) {
      std::fputs((lastWords + "\n").c_str(), stdout);
      std::fflush(stdout);
    }
  }

 private:
  // True when the event was posted as input.
  bool Take(const Event& e) {
    switch (e.kind) {
      case Event::Kind::Resize:
        Recentre(COLS, LINES);
        Redraw();
        return false;
      case Event::Kind::Redraw:
        clearok(curscr, TRUE);
        Redraw();
        return false;
      case Event::Kind::None:
        return false;
      default:
        return PostEvent(e);
    }
  }
};

}  // namespace

bool IsShown(HWND dialog) { return shownDialogs.count(dialog) != 0; }

int ScreenColumns() { return COLS; }

int ScreenRows() { return LINES; }

}  // namespace desktop::terminal

namespace desktop {

std::unique_ptr<FrontEnd> StartTerminalFrontEnd(std::string& why) {
  using namespace terminal;
  ChooseLocale();
  terminalFd = fileno(stdout);
  haveModes = tcgetattr(terminalFd, &savedModes) == 0;
  // Before curses starts, so that it leaves these signals to us.
  SetSignalHandlers();
  screen = newterm(nullptr, stdout, stdin);
  if (screen == nullptr) {
    PutBackSignalHandlers();
    const char* type = std::getenv("TERM");
    why = type != nullptr && *type != '\0' ? std::string("the terminal type ") + type + " (TERM) is unknown"
                                           : "TERM does not name the terminal type";
    return nullptr;
  }
  cursesOn = 1;
  // A terminal that cannot place its cursor (TERM=dumb) cannot show a dialog.
  const char* moveCursor = tigetstr("cup");
  if (moveCursor == nullptr || moveCursor == reinterpret_cast<const char*>(-1)) {
    EndCurses();
    PutBackSignalHandlers();
    why = std::string("the terminal (TERM=") + (std::getenv("TERM") != nullptr ? std::getenv("TERM") : "") +
          ") cannot place its cursor";
    return nullptr;
  }
  PrepareUndo();
  previousTerminate = std::set_terminate(OnTerminate);
  static bool exitHook = false;
  if (!exitHook) exitHook = std::atexit(AtExit) == 0;
  // Ctrl+C still interrupts (and the terminal is put back); Enter reads as
  // CR whatever the terminal's line settings.
  cbreak();
  noecho();
  nonl();
  intrflush(stdscr, FALSE);
  keypad(stdscr, TRUE);
  set_escdelay(ESCAPE_DELAY_MS);
  // Home and End come in several spellings, whatever the terminal type
  // says: terminals inside tmux or screen, rxvt, and xterm in either cursor
  // mode each send their own.
  for (const char* home : {"\033[1~", "\033[7~", "\033[H", "\033OH"}) define_key(home, KEY_HOME);
  for (const char* end : {"\033[4~", "\033[8~", "\033[F", "\033OF"}) define_key(end, KEY_END);
  mousemask(ALL_MOUSE_EVENTS | REPORT_MOUSE_POSITION, nullptr);
  // Presses and releases as they come: buttons act on release.
  mouseinterval(0);
  StartInks();
  curs_set(0);
  return std::make_unique<TerminalFrontEnd>();
}

}  // namespace desktop
