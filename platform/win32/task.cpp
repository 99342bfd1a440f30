// Task start-up and exit on the Win32 host.
//
// The program's words are its command line's. A run with a user at the
// dialog runs with the script front-end when KORVEX_SCRIPT names a script
// file (the transcript goes to the file KORVEX_TRANSCRIPT names, else to
// standard error), and otherwise shows its dialog to the user. A run with
// nobody at the screen (--target, --list, --check, --help) writes to the
// console it was started from; started with none (from the desktop), what
// --help, --list and --check write is shown in one box as the task ends,
// and --target shows no box that waits: what it would write is dropped,
// and its exit status tells how it went.
#include <string>
#include <vector>

#include "platform/common/desktop/front_end.h"
#include "platform/common/desktop/script.h"
#include "platform/common/hooks.h"
#include "platform/common/host.h"
#include "platform/common/utf8.h"
#include "platform/win32/script.h"
#include "platform/win32/w32.h"
#include "platform/winapi.h"

namespace {

// The stack the platform reports; the program only checks that 256 more
// bytes still fit in 16 bits.
constexpr WORD STACK_SIZE = 14848;
// The program ignores its command line; it gets an empty one. Its words
// come apart (TASKINFO::commandWords), kept for the task's life.
char commandLine[1] = "";
std::vector<std::string> commandWords;
std::vector<char*> commandWordPointers;

// A run with nobody at the screen (StartDesktop).
bool nobody = false;
bool noDialog = false;
bool console = false;
// What a run without a dialog and without a console shows as it ends.
std::string heldText;

// Text of a run with nobody there: to the console, else held for the box
// at the end (no dialog), else dropped. Lines end in CR LF, as Windows
// text does; control characters are escaped.
void Say(bool error, const std::string& text) {
  std::string shown;
  std::string rest = text;
  for (size_t end; (end = rest.find('\n')) != std::string::npos; rest.erase(0, end + 1)) {
    shown += utf8::Escaped(rest.substr(0, end)) + "\r\n";
  }
  shown += utf8::Escaped(rest);
  if (console) {
    w32::WriteStandard(error, shown);
  } else if (noDialog) {
    heldText += shown;
  }
}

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
  // The module handle of the program's own file, far above 32. Asked for by
  // name, a file without an extension (a package may have none) would be
  // looked for as a .dll.
  info->instance = reinterpret_cast<HINSTANCE>(w32::OwnModule());
  info->prevInstance = nullptr;
  info->commandLine = commandLine;
  info->showCommand = SW_SHOWNORMAL;
  info->stackSize = STACK_SIZE;
  commandWords = w32::CommandWords();
  commandWordPointers.clear();
  for (std::string& word : commandWords) commandWordPointers.push_back(word.data());
  info->commandWordCount = static_cast<int>(commandWordPointers.size());
  info->commandWords = commandWordPointers.data();
  // The environment gives no words: KORVEX_FOLDER is the POSIX host's.
  info->argumentCount = 0;
  info->arguments = nullptr;
  return info->instance != nullptr;
}

BOOL StartDesktop(UINT how) {
  if ((how & DESKTOP_NOBODY) == 0) return ChooseFrontEnd() ? TRUE : FALSE;
  nobody = true;
  noDialog = (how & DESKTOP_NO_DIALOG) != 0;
  console = w32::AttachStartingConsole();
  return TRUE;
}

void WriteStandardOutput(LPCSTR text) { Say(false, host::Text(text)); }

namespace unattended {

bool Running() { return nobody; }

int MessageBox(LPCSTR text, UINT style) {
  Say(true, host::Text(text) + "\n");
  return desktop::MessageBoxOf(nullptr, text, "", style).defaultButton;
}

}  // namespace unattended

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

// On the console the package was started from; started with none, in a
// stop box.
[[noreturn]] void TaskStartFailed(LPCSTR why) {
  std::string line = "Korvex Self-Extractor: " + utf8::Escaped(host::Text(why));
  if (console || w32::AttachStartingConsole()) {
    w32::WriteStandard(true, line + "\r\n");
  } else {
    w32::ShowMessageBox(nullptr, utf8::Escaped(host::Text(why)), "Korvex Self-Extractor", MB_OK | MB_ICONSTOP);
  }
  w32::ExitProcess(255);
}

[[noreturn]] void DosExit(int code) {
  host::CloseAllFiles();
  if (!heldText.empty()) {
    w32::ShowMessageBox(nullptr, heldText, "Korvex Self-Extractor", code == 0 ? MB_OK : MB_OK | MB_ICONSTOP);
  }
  // DOS keeps one byte of the code.
  code &= 0xFF;
  if (desktop::HasFrontEnd()) desktop::CurrentFrontEnd().Exit(code);
  w32::ExitProcess(code);
}
