// Task start-up and exit on the POSIX host, and the choice of front-end.
//
// A package runs with the script front-end when KORVEX_SCRIPT names a
// script file, with the terminal front-end when standard input and output
// are a terminal, and not at all otherwise: InitTask then fails after one
// line on standard error, and the program ends with exit code 255.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include "platform/common/desktop/desktop.h"
#include "platform/common/desktop/front_end.h"
#include "platform/common/desktop/script.h"
#include "platform/common/hooks.h"
#include "platform/common/host.h"

namespace desktop {

namespace {

// The stack the platform reports; the program only checks that 256 more
// bytes still fit in 16 bits.
constexpr WORD STACK_SIZE = 14848;

std::unique_ptr<FrontEnd> frontEnd;
bool threeDLook = false;
// The instance handle: the address of an object of ours, so it is unique
// and, like the platform's, far above 32.
char instanceObject;
// The program ignores its command line; it gets an empty one.
char commandLine[1] = "";

void SayWhy(const std::string& why) {
  std::fprintf(stderr, "Korvex Self-Extractor: %s\n", why.c_str());
  std::fflush(stderr);
}

}  // namespace

FrontEnd& CurrentFrontEnd() {
  if (!frontEnd) frontEnd = hooks::FallbackFrontEnd();
  return *frontEnd;
}

void UseFrontEnd(std::unique_ptr<FrontEnd> chosen) { frontEnd = std::move(chosen); }

bool HasFrontEnd() { return frontEnd != nullptr; }

bool ThreeDLook() { return threeDLook; }

}  // namespace desktop

BOOL InitTask(TASKINFO* info) {
  if (info == nullptr) return FALSE;
  const char* unattended = "to run the package unattended, set KORVEX_SCRIPT to a script file (see README)";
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
    if (failed) return FALSE;
  } else if (isatty(STDIN_FILENO) && isatty(STDOUT_FILENO)) {
    std::unique_ptr<desktop::FrontEnd> chosen = desktop::StartTerminalFrontEnd(why);
    if (!chosen) {
      desktop::SayWhy(why + "; " + unattended);
      return FALSE;
    }
    desktop::UseFrontEnd(std::move(chosen));
  } else {
    desktop::SayWhy(std::string("no terminal to show the dialog on; ") + unattended);
    return FALSE;
  }
  info->instance = reinterpret_cast<HINSTANCE>(&desktop::instanceObject);
  info->prevInstance = nullptr;
  info->commandLine = desktop::commandLine;
  info->showCommand = SW_SHOWNORMAL;
  info->stackSize = desktop::STACK_SIZE;
  return TRUE;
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

namespace host {

void NoteProgramStart(const char* commandLine, UINT result) {
  desktop::CurrentFrontEnd().ProgramStarted(commandLine, result);
}

bool TerminalDesktopActive() { return desktop::HasFrontEnd() && desktop::CurrentFrontEnd().IsTerminal(); }

void SetThreeDLook(bool on) {
  if (on == desktop::threeDLook) return;
  desktop::threeDLook = on;
  desktop::CurrentFrontEnd().ThreeDLookChanged(on);
}

}  // namespace host
