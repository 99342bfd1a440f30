// Starting programs (the after-unzip command, the registered zip archiver)
// and the information boxes of the dialog.
#include <cstring>
#include <string>

#include "base/abort.h"
#include "base/messages.h"
#include "base/state.h"
#include "ui/ui.h"
#include "unzip/unzip.h"

namespace {

constexpr int COMMAND_LINE_SIZE = 262;
// The WIN.INI value is read whole into a larger buffer, so that the length
// check judges the line as written, not as a smaller buffer would cut it.
constexpr int PROFILE_VALUE_SIZE = 1024;
constexpr int RUN_ERROR_SIZE = 300;
constexpr int HELP_TEXT_SIZE = 500;
constexpr UINT FIRST_SUCCESS = 32;  // WinExec's results below this are error codes

// The package path as one word of a command line. A path with blanks or
// quotes would otherwise reach the archiver as several arguments, so it is
// quoted the way command lines are split: quotes around it, a quote inside
// it escaped with a backslash, and the backslashes in front of a quote
// doubled. Plain paths stay as they are.
std::string QuoteArgument(const char* argument) {
  if (*argument && !std::strpbrk(argument, " \t\"")) return argument;
  std::string quoted = "\"";
  size_t backslashes = 0;
  for (const char* p = argument; *p; p++) {
    if (*p == '\\') {
      backslashes++;
      continue;
    }
    quoted.append(*p == '"' ? backslashes * 2 + 1 : backslashes, '\\');
    backslashes = 0;
    quoted += *p;
  }
  quoted.append(backslashes * 2, '\\');
  quoted += '"';
  return quoted;
}

BOOL ShowArchiverNotFound() {
  MessageBox(state.dialogWindow, MessageText(MSG_ARCHIVER_NOT_FOUND), TITLE, MB_OK);
  return FALSE;
}

}  // namespace

BOOL RunCommand(const char* commandLine, BOOL successor) {
  UINT result = successor ? WinExecSuccessor(commandLine) : WinExec(commandLine, SW_SHOWNORMAL);
  if (static_cast<uint16_t>(result) >= FIRST_SUCCESS) return TRUE;
  char text[RUN_ERROR_SIZE];
  wnsprintf(text, RUN_ERROR_SIZE, MessageText(MSG_RUN_ERROR), result, commandLine);
  MessageBox(state.dialogWindow, text, TITLE, MB_OK);
  return FALSE;
}

BOOL RunArchiver() {
  // Shift held down: the user asks for the notice instead.
  if (GetKeyState(VK_SHIFT) < 0) return ShowArchiverNotFound();
  char line[PROFILE_VALUE_SIZE];
  if (GetProfileString(MessageText(MSG_EXTENSIONS), "zip", "", line, PROFILE_VALUE_SIZE) == 0) {
    return ShowArchiverNotFound();
  }
  // The program path ends at the first blank; the association's own
  // parameters are dropped.
  char* blank = std::strchr(line, ' ');
  if (blank) *blank = '\0';
  // An association with the archiver's bare name, which has no extension,
  // does not name a program that can be started.
  if (lstrcmpi(FileNamePart(line), MessageText(MSG_ARCHIVER_NAME)) == 0) return ShowArchiverNotFound();

  std::string package = QuoteArgument(state.selfPath);
  size_t length = std::strlen(line);
  // The line and its NUL fit the command-line buffer, or nothing starts.
  if (length + 1 + package.size() > static_cast<size_t>(COMMAND_LINE_SIZE - 1)) {
    // Never started cut short: the user is told instead.
    char text[RUN_ERROR_SIZE];
    wnsprintf(text, RUN_ERROR_SIZE, MessageText(MSG_COMMAND_TOO_LONG), line);
    MessageBox(state.dialogWindow, text, TITLE, MB_OK);
    return FALSE;
  }
  line[length] = ' ';
  std::strcpy(line + length + 1, package.c_str());
  return RunCommand(line, FALSE);
}

void ShowHelp() {
  char text[HELP_TEXT_SIZE];
  wnsprintf(text, HELP_TEXT_SIZE, MessageText(MSG_HELP), FileNamePart(state.selfPath));
  MessageBox(state.dialogWindow, text, TITLE, MB_OK);
}
