// Task start-up and exit on the POSIX host, and the choice of front-end.
//
// The program's words are the command line's (after the package's name) and
// the environment's: KORVEX_FOLDER=DIR is "--target" DIR, unless
// KORVEX_SCRIPT names a script. The program decides from them what the run
// is (base/policy.h) and asks for its front-end (StartDesktop): nobody at the
// screen, the unattended front-end; a user, the script front-end when
// KORVEX_SCRIPT names a script file, else the terminal front-end when
// standard input and output are a terminal. Started without one in a
// graphical session (a double-click in a file manager), the package opens
// itself in a terminal emulator with the same words, so the dialog shows.
// Otherwise StartDesktop fails after one line on standard error saying how
// to run it, and the program ends with exit code 255.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/common/desktop/desktop.h"
#include "platform/common/desktop/front_end.h"
#include "platform/common/desktop/script.h"
#include "platform/common/hooks.h"
#include "platform/common/host.h"
#include "platform/common/utf8.h"
#include "platform/posix/desktop/terminal.h"
#include "platform/posix/modules.h"

namespace desktop {

namespace {

// The longest folder the program's dialog takes: the platform's longest
// path.
constexpr size_t MAX_FOLDER_TEXT = 260;
// The stack the platform reports; the program only checks that 256 more
// bytes still fit in 16 bits.
constexpr WORD STACK_SIZE = 14848;

// The instance handle: the address of an object of ours, so it is unique
// and, like the platform's, far above 32.
char instanceObject;
// The program ignores its command line; it gets an empty one. Its words
// come apart (TASKINFO::commandWords).
char commandLine[1] = "";

struct TaskState {
  std::unique_ptr<FrontEnd> frontEnd;
  bool threeDLook = false;
  // The words the environment gives (TASKINFO::arguments), and the pointers
  // to them the program is given; kept for the task's life.
  std::vector<std::string> runWords;
  std::vector<char*> runWordPointers;
};
TaskState task;

// The command line as the C runtime hands it to the program's
// initialization (glibc calls each .init_array function with argc, argv and
// envp): the program's entry takes none.
int commandCount = 0;
char** commandVector = nullptr;
void KeepCommandLine(int argc, char** argv, char**) {
  commandCount = argc;
  commandVector = argv;
}
__attribute__((section(".init_array"), used)) void (*keepCommandLine)(int, char**, char**) = KeepCommandLine;

void SayWhy(const std::string& why) {
  std::fprintf(stderr, "Korvex Self-Extractor: %s\n", utf8::Escaped(why).c_str());
  std::fflush(stderr);
}

// Set in the environment of the package the emulator starts, so that a
// terminal emulator that gives it no terminal cannot start it over and over.
const char OPENED_MARK[] = "KORVEX_OPENED_IN_TERMINAL";

// The terminal emulators tried, in order, each with the option after which
// it takes the program to run (none: the program follows at once).
struct Emulator {
  const char* name;
  const char* option;
};
const Emulator EMULATORS[] = {
    {"x-terminal-emulator", "-e"}, {"gnome-terminal", "--"}, {"konsole", "-e"},    {"xfce4-terminal", "-x"},
    {"mate-terminal", "-x"},       {"tilix", "-e"},          {"terminator", "-x"}, {"lxterminal", "-e"},
    {"kitty", nullptr},            {"alacritty", "-e"},      {"foot", nullptr},    {"wezterm", "start"},
    {"xterm", "-e"},               {"urxvt", "-e"},
};

// In a graphical session, replaces the program by a terminal emulator that
// runs the package again; returns only when none could be started.
void OpenInTerminalEmulator() {
  const char* display = std::getenv("DISPLAY");
  const char* wayland = std::getenv("WAYLAND_DISPLAY");
  bool graphical = (display != nullptr && *display != '\0') || (wayland != nullptr && *wayland != '\0');
  if (!graphical || std::getenv(OPENED_MARK) != nullptr) return;
  // The path must name the very file running, or the emulator would start
  // another (a file put in its place, or "PATH (deleted)" after it went).
  std::string self = host::OwnModulePath();
  int own = host::OpenOwnFile();
  struct stat running;
  struct stat named;
  bool same = own >= 0 && fstat(own, &running) == 0 && !self.empty() && stat(self.c_str(), &named) == 0 &&
              running.st_dev == named.st_dev && running.st_ino == named.st_ino;
  if (own >= 0) close(own);
  if (!same) return;
  setenv(OPENED_MARK, "1", 1);
  // The package's own words go along unchanged. Without any, a second
  // argument all the same: an emulator given one word after its option may
  // hand it to a shell (xterm, konsole, lxterminal), which would split the
  // path or run what it holds; given more, it starts the program itself.
  // "--" means to the package: no options follow.
  char endOfOptions[] = "--";
  for (const Emulator& e : EMULATORS) {
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(e.name));
    if (e.option != nullptr) argv.push_back(const_cast<char*>(e.option));
    argv.push_back(self.data());
    for (int i = 1; i < commandCount; i++) argv.push_back(commandVector[i]);
    if (commandCount <= 1) argv.push_back(endOfOptions);
    argv.push_back(nullptr);
    execvp(e.name, argv.data());
  }
  unsetenv(OPENED_MARK);
}

}  // namespace

FrontEnd& CurrentFrontEnd() {
  if (!task.frontEnd) task.frontEnd = hooks::FallbackFrontEnd();
  return *task.frontEnd;
}

void UseFrontEnd(std::unique_ptr<FrontEnd> chosen) { task.frontEnd = std::move(chosen); }

bool HasFrontEnd() { return task.frontEnd != nullptr; }

bool ThreeDLook() { return task.threeDLook; }

void ResetTask(std::unique_ptr<FrontEnd> frontEnd) {
  task = TaskState();
  task.frontEnd = std::move(frontEnd);
}

}  // namespace desktop

BOOL InitTask(TASKINFO* info) {
  if (info == nullptr) return FALSE;
  const char* script = std::getenv("KORVEX_SCRIPT");
  const char* folder = std::getenv("KORVEX_FOLDER");
  desktop::task.runWords.clear();
  // A script comes before a folder.
  if ((script == nullptr || *script == '\0') && folder != nullptr && *folder != '\0') {
    // The program's folder takes the platform's longest path: a longer one
    // would be cut into another folder.
    if (std::strlen(folder) > desktop::MAX_FOLDER_TEXT) {
      desktop::SayWhy("KORVEX_FOLDER is longer than the " + std::to_string(desktop::MAX_FOLDER_TEXT) +
                      " bytes a folder may have");
      return FALSE;
    }
    desktop::task.runWords = {"--target", folder};
    const char* overwrite = std::getenv("KORVEX_OVERWRITE");
    if (overwrite != nullptr && std::string(overwrite) == "1") desktop::task.runWords.push_back("--overwrite");
  }
  info->instance = reinterpret_cast<HINSTANCE>(&desktop::instanceObject);
  info->prevInstance = nullptr;
  info->commandLine = desktop::commandLine;
  info->showCommand = SW_SHOWNORMAL;
  info->stackSize = desktop::STACK_SIZE;
  info->commandWordCount = desktop::commandCount > 1 ? desktop::commandCount - 1 : 0;
  info->commandWords = desktop::commandCount > 1 ? desktop::commandVector + 1 : nullptr;
  desktop::task.runWordPointers.clear();
  for (std::string& word : desktop::task.runWords) desktop::task.runWordPointers.push_back(word.data());
  info->argumentCount = static_cast<int>(desktop::task.runWordPointers.size());
  info->arguments = desktop::task.runWordPointers.data();
  return TRUE;
}

BOOL StartDesktop(UINT how) {
  if (how & DESKTOP_NOBODY) {
    desktop::UseFrontEnd(desktop::StartUnattendedFrontEnd((how & DESKTOP_PROGRESS) != 0));
    return TRUE;
  }
  std::string why;
  const char* script = std::getenv("KORVEX_SCRIPT");
  if (script != nullptr && *script != '\0') {
    bool failed = false;
    std::unique_ptr<desktop::FrontEnd> chosen =
        desktop::StartScriptFrontEnd(script, std::getenv("KORVEX_TRANSCRIPT"), why, &failed);
    if (!chosen) {
      desktop::SayWhy(why);
      return FALSE;
    }
    desktop::UseFrontEnd(std::move(chosen));
    // The transcript already says which line is wrong.
    return failed ? FALSE : TRUE;
  }
  if (isatty(STDIN_FILENO) && isatty(STDOUT_FILENO)) {
    std::unique_ptr<desktop::FrontEnd> chosen = desktop::StartTerminalFrontEnd(why);
    if (!chosen) {
      desktop::SayWhy(why + "; to unzip without a terminal, give --target FOLDER (--help lists the options)");
      return FALSE;
    }
    desktop::UseFrontEnd(std::move(chosen));
    return TRUE;
  }
  desktop::OpenInTerminalEmulator();
  desktop::SayWhy(
      "this package shows its dialog in a terminal: run it from a terminal window, or unzip it without one "
      "with --target FOLDER after its name (--help lists the options)");
  return FALSE;
}

void WriteStandardOutput(LPCSTR text) {
  // Line by line: the line breaks are the text's own.
  std::string rest = host::ShownText(host::Text(text));
  for (size_t end; (end = rest.find('\n')) != std::string::npos; rest.erase(0, end + 1)) {
    std::fputs((utf8::Escaped(rest.substr(0, end)) + "\n").c_str(), stdout);
  }
  std::fputs(utf8::Escaped(rest).c_str(), stdout);
  std::fflush(stdout);
}

void WaitEvent(int) {}

BOOL InitApp(HINSTANCE) { return TRUE; }

[[noreturn]] void DosExit(int code) {
  // DOS keeps one byte of the code.
  code &= 0xFF;
  // Everything written is on disk before the after-unzip command reads it.
  host::CloseAllFiles();
  if (host::HasSuccessor()) {
    if (desktop::HasFrontEnd()) desktop::CurrentFrontEnd().ReleaseScreen();
    code = host::RunSuccessor() & 0xFF;
  }
  if (desktop::HasFrontEnd()) desktop::CurrentFrontEnd().Exit(code);
  std::fflush(nullptr);
  std::exit(code);
}

// The terminal is given back by the sequences prepared when it was taken,
// without the screen layer; then the text, and the end without exit handlers.
[[noreturn]] void FatalAppExit(UINT, LPCSTR text) {
  hooks::FatalExit(text);
  if (host::CurrentPlainOutput() == host::PlainOutput::Terminal) desktop::terminal::RestoreAtOnce();
  host::WriteLastWord(text != nullptr ? text : "");
  _exit(1);
}

[[noreturn]] void TaskStartFailed(LPCSTR why) {
  if (host::CurrentPlainOutput() == host::PlainOutput::Terminal) desktop::terminal::RestoreAtOnce();
  host::WriteStartFailure(why != nullptr ? why : "");
  _exit(255);
}

namespace host {

void NoteProgramStart(const char* commandLine, UINT result) { desktop::NoteProgramResult(commandLine, result); }

bool TerminalDesktopActive() { return desktop::HasFrontEnd() && desktop::CurrentFrontEnd().IsTerminal(); }

void SetThreeDLook(bool on) {
  if (on == desktop::task.threeDLook) return;
  desktop::task.threeDLook = on;
  desktop::CurrentFrontEnd().ThreeDLookChanged(on);
}

}  // namespace host
