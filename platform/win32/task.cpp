// Task start-up and exit on the Win32 host.
//
// A package runs with the script front-end when KORVEX_SCRIPT names a
// script file (the transcript goes to the file KORVEX_TRANSCRIPT names, else
// to standard error), and otherwise shows its dialog to the user.
#include <string>

#include "platform/common/desktop/front_end.h"
#include "platform/common/desktop/script.h"
#include "platform/common/hooks.h"
#include "platform/common/host.h"
#include "platform/win32/w32.h"
#include "platform/winapi.h"

namespace {

// The stack the platform reports; the program only checks that 256 more
// bytes still fit in 16 bits.
constexpr WORD STACK_SIZE = 14848;
// The program ignores its command line; it gets an empty one.
char commandLine[1] = "";

// The value of an environment variable (names in any case, as Windows
// matches them); "" when it is not set.
std::string Variable(const char* name) {
  std::string prefix = std::string(name) + "=";
  for (const std::string& entry : w32::Environment()) {
    if (entry.size() >= prefix.size() && lstrcmpi(entry.substr(0, prefix.size()).c_str(), prefix.c_str()) == 0) {
      return entry.substr(prefix.size());
    }
  }
  return std::string();
}

// Starts the script front-end when a script is named; false when the run
// must end (the reason said, or already in the transcript).
bool ChooseFrontEnd() {
  std::string script = Variable("KORVEX_SCRIPT");
  if (script.empty()) return true;
  std::string transcript = Variable("KORVEX_TRANSCRIPT");
  std::string why;
  bool failed = false;
  std::unique_ptr<desktop::FrontEnd> chosen =
      desktop::StartScriptFrontEnd(script.c_str(), transcript.c_str(), why, &failed);
  if (!chosen) {
    w32::SayOnConsole("Korvex Self-Extractor: " + why + "\n");
    return false;
  }
  desktop::UseFrontEnd(std::move(chosen));
  return !failed;
}

}  // namespace

BOOL InitTask(TASKINFO* info) {
  if (info == nullptr) return FALSE;
  w32::RestrictLibrarySearch();
  if (!ChooseFrontEnd()) return FALSE;
  // The module handle of the program's own file, far above 32. Asked for by
  // name, a file without an extension (a package may have none) would be
  // looked for as a .dll.
  info->instance = reinterpret_cast<HINSTANCE>(w32::OwnModule());
  info->prevInstance = nullptr;
  info->commandLine = commandLine;
  info->showCommand = SW_SHOWNORMAL;
  info->stackSize = STACK_SIZE;
  // Every run has a user at the dialog.
  info->argumentCount = 0;
  info->arguments = nullptr;
  return info->instance != nullptr;
}

void WaitEvent(int) {}

BOOL InitApp(HINSTANCE) { return TRUE; }

// Under a script the transcript takes the text; otherwise user32's own box
// shows it, with no owner and nothing of the program's windows.
[[noreturn]] void FatalAppExit(UINT, LPCSTR text) {
  hooks::FatalExit(text);
  if (host::CurrentPlainOutput() == host::PlainOutput::Transcript) {
    host::WriteLastWord(text != nullptr ? text : "");
  } else {
    w32::ShowMessageBox(nullptr, text != nullptr ? text : "", "Korvex Self-Extractor", MB_OK | MB_ICONSTOP);
  }
  w32::ExitProcess(1);
}

[[noreturn]] void TaskStartFailed(LPCSTR why) {
  host::WriteStartFailure(why != nullptr ? why : "");
  w32::ExitProcess(255);
}

[[noreturn]] void DosExit(int code) {
  host::CloseAllFiles();
  // DOS keeps one byte of the code.
  code &= 0xFF;
  if (desktop::HasFrontEnd()) desktop::CurrentFrontEnd().Exit(code);
  w32::ExitProcess(code);
}
