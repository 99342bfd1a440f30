// The terminal front-end: the desktop shown on the terminal the package was
// started from (through the screen layer, terminal_screen.h), and the ways
// back out of it.
//
// The terminal is put back however the program ends. DosExit (every normal
// end) releases the screen as usual, through Exit, and so does an exit that
// bypasses it (atexit). A fatal signal or std::terminate cannot rely on the
// screen layer (it may be the code that failed, and little is safe in a
// signal handler), so those write the sequences that undo what was switched
// on (mouse reporting, colours, hidden cursor, keypad mode, the alternate
// screen), prepared at start, and set back the terminal modes saved before
// the screen took the terminal; a signal is then raised again with the
// handling it had before, so the program ends as it would have.
//
// After the screen is released, the last text of the main dialog's status line
// (the result of the last run, or "Unzip Aborted") is written on the
// terminal, where it stays after the dialog has gone.
#include <langinfo.h>
#include <signal.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <set>
#include <string>
#include <vector>

#include "platform/posix/desktop/terminal.h"
#include "platform/posix/desktop/terminal_screen.h"
// The main dialog's controls (generated from its template): its status line,
// ID_STATUS, is drawn at a pace of its own and left on the screen at exit.
#include "dialog_controls.h"
#include "platform/common/host.h"
#include "platform/common/utf8.h"
#include "platform/posix/files.h"

namespace desktop::terminal {

// builtin_terminfo.cpp, made at build time.
extern const unsigned char BUILTIN_XTERM[];
extern const size_t BUILTIN_XTERM_SIZE;

namespace {

// Esc alone must act at once; the sequences a terminal sends for its keys
// arrive within far less.
constexpr int ESCAPE_DELAY_MS = 25;
// What one look for input that has arrived may read before it returns.
constexpr int EVENTS_PER_LOOK = 32;
// During an unzip run the status line changes with every file, and the
// queue is drained after every 2 KB written. Drawing each change, and
// asking the terminal for input at each drain, would cost more than
// unzipping a small file: the status line is drawn at most 20 times a
// second (a change in between is drawn when its time comes, and the last
// one at the latest when the run ends), the gauge a few times a second,
// and the terminal is read for input at most every 10 ms, which no one
// typing can tell.
using Clock = std::chrono::steady_clock;
constexpr auto STATUS_INTERVAL = std::chrono::milliseconds(50);
constexpr auto GAUGE_INTERVAL = std::chrono::milliseconds(250);
constexpr auto INPUT_INTERVAL = std::chrono::milliseconds(10);

const int FATAL_SIGNALS[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGSEGV, SIGABRT, SIGBUS, SIGFPE, SIGILL};
constexpr size_t SIGNAL_COUNT = sizeof FATAL_SIGNALS / sizeof FATAL_SIGNALS[0];

// The terminal's session: whether the screen has the terminal, the modes to
// restore, the handlers that restore them, and what the screen shows beyond
// the model.
struct Session {
  volatile sig_atomic_t screenOn = 0;
  int terminalFd = -1;
  termios savedModes = {};
  bool haveModes = false;
  // The sequences that undo the screen's settings, kept where a signal
  // handler can write them without allocating.
  char undo[512] = {};
  size_t undoLength = 0;
  struct sigaction previousActions[SIGNAL_COUNT] = {};
  bool handlersSet = false;
  std::terminate_handler previousTerminate = nullptr;

  std::set<HWND> shownDialogs;
  std::string lastWords;
};
Session session;

void AppendUndo(const char* sequence) {
  if (sequence == nullptr || sequence == reinterpret_cast<const char*>(-1)) return;
  size_t n = std::strlen(sequence);
  if (session.undoLength + n > sizeof session.undo) return;
  std::memcpy(session.undo + session.undoLength, sequence, n);
  session.undoLength += n;
}

void PrepareUndo() {
  session.undoLength = 0;
  AppendUndo(screen::UndoSequences().c_str());
}

// Safe in a signal handler: write(2) and tcsetattr(3) only.
void RestoreFromAnywhere() {
  if (!session.screenOn) return;
  session.screenOn = 0;
  int saved = errno;
  screen::WriteAll(session.terminalFd, session.undo, session.undoLength);
  if (session.haveModes) tcsetattr(session.terminalFd, TCSADRAIN, &session.savedModes);
  errno = saved;
}

void EndScreen() {
  if (!session.screenOn) return;
  screen::Release();
  session.screenOn = 0;
}

void OnFatalSignal(int signal) {
  RestoreFromAnywhere();
  for (size_t i = 0; i < SIGNAL_COUNT; i++) {
    if (FATAL_SIGNALS[i] == signal) sigaction(signal, &session.previousActions[i], nullptr);
  }
  // Delivered once this handler returns, with the handling it had before
  // (the default one: the program ends by the signal).
  raise(signal);
}

void OnTerminate() {
  RestoreFromAnywhere();
  if (session.previousTerminate != nullptr) session.previousTerminate();
  std::abort();
}

void AtExit() { EndScreen(); }

void SetSignalHandlers() {
  for (size_t i = 0; i < SIGNAL_COUNT; i++) {
    sigaction(FATAL_SIGNALS[i], nullptr, &session.previousActions[i]);
    // A signal the program was started with ignored stays ignored.
    if (session.previousActions[i].sa_handler == SIG_IGN) continue;
    struct sigaction action = {};
    action.sa_handler = OnFatalSignal;
    sigemptyset(&action.sa_mask);
    sigaction(FATAL_SIGNALS[i], &action, nullptr);
  }
  session.handlersSet = true;
}

void PutBackSignalHandlers() {
  if (!session.handlersSet) return;
  for (size_t i = 0; i < SIGNAL_COUNT; i++) sigaction(FATAL_SIGNALS[i], &session.previousActions[i], nullptr);
  session.handlersSet = false;
}

// Descriptions tried, in order, when TERM names none this machine has,
// after the built-in one.
const char* const FALLBACK_TYPES[] = {"xterm-256color", "xterm", "vt100"};

// The built-in xterm-256color description: the machine may have no terminfo
// at all (a minimal container). The terminfo library reads descriptions only
// from files, so it is written to a private folder for the moment it is read.
bool DescribeBuiltIn() {
  const char* tmp = std::getenv("TMPDIR");
  std::string folder = std::string(tmp != nullptr && *tmp == '/' ? tmp : "/tmp") + "/korvex-terminfo-XXXXXX";
  if (mkdtemp(folder.data()) == nullptr) return false;
  std::string letterFolder = folder + "/x";
  std::string file = letterFolder + "/xterm-256color";
  bool made = false;
  if (mkdir(letterFolder.c_str(), 0700) == 0) {
    FILE* out = std::fopen(file.c_str(), "wb");
    bool written = out != nullptr && std::fwrite(BUILTIN_XTERM, 1, BUILTIN_XTERM_SIZE, out) == BUILTIN_XTERM_SIZE;
    if (out != nullptr) written = std::fclose(out) == 0 && written;
    if (written) {
      const char* old = std::getenv("TERMINFO");
      std::string saved = old != nullptr ? old : "";
      setenv("TERMINFO", folder.c_str(), 1);
      made = screen::Describe("xterm-256color");
      if (old != nullptr) {
        setenv("TERMINFO", saved.c_str(), 1);
      } else {
        unsetenv("TERMINFO");
      }
    }
    std::remove(file.c_str());
    rmdir(letterFolder.c_str());
  }
  rmdir(folder.c_str());
  return made;
}

// The screen reads and writes characters in the locale's encoding. A plain C
// locale would show nothing outside ASCII; terminals today speak UTF-8, so
// that is what such a locale is taken to mean.
void ChooseLocale() {
  std::setlocale(LC_CTYPE, "");
  const char* codeset = nl_langinfo(CODESET);
  if (codeset != nullptr && std::strcmp(codeset, "ANSI_X3.4-1968") == 0) std::setlocale(LC_CTYPE, "C.UTF-8");
}

class TerminalFrontEnd : public FrontEnd {
 public:
  int Columns() const override { return screen::Columns(); }
  int Rows() const override { return screen::Rows(); }
  bool IsTerminal() const override { return true; }

  void WaitForInput() override {
    ReleaseShift();
    Redraw();
    Take(ReadEvent(true));
  }

  void QueueFoundEmpty() override {
    if (Busy()) {
      Clock::time_point now = Clock::now();
      if (deferredStatus_ != nullptr && now - lastStatus_ >= STATUS_INTERVAL) {
        HWND status = deferredStatus_;
        deferredStatus_ = nullptr;
        lastStatus_ = now;
        if (!RedrawControl(status)) Redraw();
      }
      if (now - lastGauge_ >= GAUGE_INTERVAL) {
        lastGauge_ = now;
        if (SampleGauge()) RedrawGauge();
      }
      if (now < nextLook_) return;
      nextLook_ = now + INPUT_INTERVAL;
    }
    ReleaseShift();
    for (int i = 0; i < EVENTS_PER_LOOK; i++) {
      Event e = ReadEvent(false);
      if (e.kind == Event::Kind::None || Take(e)) return;
    }
  }

  // A box during a run holds it still: the gauge it shows beside is the
  // run's figure now, not the last one sampled.
  int ShowMessageBox(const MessageBoxRequest& box) override {
    if (Busy()) SampleGauge();
    return RunMessageBox(box);
  }

  // A control alone where it can be, else the whole screen. The status
  // line during a run waits for its time (see STATUS_INTERVAL).
  void Paint(HWND window) override {
    if (Busy() && IsStatusLine(window)) {
      Clock::time_point now = Clock::now();
      if (now - lastStatus_ < STATUS_INTERVAL) {
        deferredStatus_ = window;
        return;
      }
      lastStatus_ = now;
      deferredStatus_ = nullptr;
    }
    if (!RedrawControl(window)) Redraw();
  }

  void DialogShown(HWND dialog) override {
    session.shownDialogs.insert(dialog);
    Redraw();
  }

  void DialogEnded(HWND dialog, int) override {
    session.shownDialogs.erase(dialog);
    const Window* d = FindWindow(dialog);
    const Window* status = FindWindow(GetDlgItem(dialog, ID_STATUS));
    if (d != nullptr && status != nullptr && !status->text.empty()) {
      // The caption holds the package's file name: written to the shell's
      // terminal, its control characters are escaped.
      session.lastWords = utf8::Escaped(host::ShownText(d->text + ": " + status->text));
    }
  }

  // The hourglass shows as the run starts, before its first file, with
  // the gauge; the first drain looks for input at once. When the run ends
  // the whole screen is drawn, a status change that was waiting included.
  void CursorChanged(HCURSOR cursor) override {
    nextLook_ = {};
    deferredStatus_ = nullptr;
    if (cursor == WaitCursor()) {
      lastGauge_ = Clock::now();
      SampleGauge();
    } else {
      SetGauge(-1);
    }
    Redraw();
  }

  void ThreeDLookChanged(bool) override { Redraw(); }

  void ReleaseScreen() override { Exit(0); }

  // Kept for the shell's terminal: the dialog's box says what failed in its
  // own words; this line, why.
  void FailureReason(const std::string& why) override { reasons_.push_back(why); }

  void Exit(int) override {
    if (released_) return;
    released_ = true;
    EndScreen();
    if (!session.lastWords.empty()) {
      std::fputs((session.lastWords + "\n").c_str(), stdout);
      std::fflush(stdout);
    }
    for (const std::string& why : reasons_) {
      std::fputs(("Korvex Self-Extractor: " + utf8::Escaped(why) + "\n").c_str(), stderr);
    }
    std::fflush(stderr);
  }

 private:
  bool released_ = false;
  std::vector<std::string> reasons_;

  static bool IsStatusLine(HWND window) {
    const Window* w = FindWindow(window);
    return w != nullptr && w->kind != WindowKind::Dialog && w->id == ID_STATUS;
  }

  // The share of the archive the run has done (SetRunProgress); true when
  // the gauge shows a different figure now. A package that does not say
  // where its archive ends gets no gauge.
  static bool SampleGauge() {
    DWORD done = 0;
    DWORD total = 0;
    host::RunProgress(&done, &total);
    int permille = -1;
    if (total > 0) permille = static_cast<int>(std::min<unsigned long long>(done, total) * 1000 / total);
    static int shown = -2;
    bool changed = permille / 10 != shown / 10 || (permille < 0) != (shown < 0);
    shown = permille;
    SetGauge(permille);
    return changed;
  }

  Clock::time_point lastStatus_{};
  Clock::time_point lastGauge_{};
  Clock::time_point nextLook_{};
  // A status line whose change is not on the screen yet.
  HWND deferredStatus_ = nullptr;

  // True when the event was posted as input.
  bool Take(const Event& e) {
    switch (e.kind) {
      case Event::Kind::Resize:
        Recentre(screen::Columns(), screen::Rows());
        Redraw();
        return false;
      case Event::Kind::Redraw:
        screen::ClearOnRefresh();
        Redraw();
        return false;
      case Event::Kind::None:
        return false;
      default:
        if (TooSmall()) return false;
        return PostEvent(e);
    }
  }
};

}  // namespace

bool IsShown(HWND dialog) { return session.shownDialogs.count(dialog) != 0; }

void RestoreAtOnce() { RestoreFromAnywhere(); }

int ScreenColumns() { return screen::Columns(); }

int ScreenRows() { return screen::Rows(); }

}  // namespace desktop::terminal

namespace desktop {

std::unique_ptr<FrontEnd> StartTerminalFrontEnd(std::string& why) {
  using namespace terminal;
  ChooseLocale();
  session.terminalFd = fileno(stdout);
  session.haveModes = tcgetattr(session.terminalFd, &session.savedModes) == 0;
  SetSignalHandlers();
  bool described = screen::Describe(nullptr);
  // A TERM this machine has no description of (xterm-kitty over SSH, say):
  // the terminals in use today speak xterm's language, so an xterm
  // description stands in: the built-in one, else the machine's.
  if (!described) described = DescribeBuiltIn();
  for (const char* known : FALLBACK_TYPES) {
    if (described) break;
    described = screen::Describe(known);
  }
  if (!described) {
    PutBackSignalHandlers();
    const char* type = std::getenv("TERM");
    why = type != nullptr && *type != '\0' ? std::string("the terminal type ") + type + " (TERM) is unknown"
                                           : "TERM does not name the terminal type";
    return nullptr;
  }
  // A terminal that cannot place its cursor (TERM=dumb) cannot show a dialog.
  if (!screen::CanPlaceCursor()) {
    PutBackSignalHandlers();
    why = std::string("the terminal (TERM=") + (std::getenv("TERM") != nullptr ? std::getenv("TERM") : "") +
          ") cannot place its cursor";
    return nullptr;
  }
  // Esc alone must act at once; Home and End come in several spellings,
  // whatever the terminal type says: terminals inside tmux or screen, rxvt,
  // and xterm in either cursor mode each send their own.
  screen::SetEscapeDelay(ESCAPE_DELAY_MS);
  // Ctrl+C still interrupts (and the terminal is put back); Enter reads as
  // CR whatever the terminal's line settings.
  screen::Take();
  for (const char* home : {"\033[1~", "\033[7~", "\033[H", "\033OH"}) screen::DefineKey(home, screen::Key::Home);
  for (const char* end : {"\033[4~", "\033[8~", "\033[F", "\033OF"}) screen::DefineKey(end, screen::Key::End);
  session.screenOn = 1;
  PrepareUndo();
  session.previousTerminate = std::set_terminate(OnTerminate);
  static bool exitHook = false;
  if (!exitHook) exitHook = std::atexit(AtExit) == 0;
  StartInks();
  host::SetPlainOutput(host::PlainOutput::Terminal, stderr);
  return std::make_unique<TerminalFrontEnd>();
}

}  // namespace desktop
