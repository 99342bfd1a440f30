// The script front-end: user actions read from a file, everything shown
// written to a transcript. Unattended runs and end-to-end tests use it.
//
// The script has one action a line; blank lines and lines starting with #
// are ignored:
//   type ID TEXT    focus control ID and replace its text by typing TEXT
//   click ID        left click (press and release) on control ID
//   key NAME        one key to the focused window: Enter, Escape, Tab,
//                   Space, Backspace, Delete, Home, End, Left, Right,
//                   Alt+LETTER, or one character
//   shift down|up   hold or release Shift
//   answer BUTTON   answer the next message box (OK, Cancel, Yes, No, ...)
//   polls N         let N drains of the queue find no input first
// Input actions are delivered when the program next takes input: a modal
// loop waiting, or a drain during an unzip run (a PeekMessage that finds the
// queue empty).
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/common/desktop/front_end.h"

namespace desktop {

enum class ScriptAction { Type, Click, Key, ShiftDown, ShiftUp, Answer, Polls };

struct ScriptLine {
  int number;  // in the file, from 1
  ScriptAction action;
  int id = 0;  // Type, Click
  std::string text;  // Type: UTF-8
  UINT virtualKey = 0;  // Key
  UINT character = 0;  // Key: the Unicode character it types, or 0
  bool alt = false;  // Key
  int button = 0;  // Answer: IDOK, IDCANCEL, ...
  long count = 0;  // Polls
};

// Reads a script. On a line that is not an action, false with
// "line N: why" in error.
bool ParseScript(const std::string& content, std::vector<ScriptLine>* lines, std::string* error);

// Starts the script front-end on the script at scriptPath, writing the
// transcript to transcriptPath (standard error when null or empty).
// nullptr with the reason when the script cannot be read or the transcript
// not written. A script that does not parse gives a front-end that has
// already written the error to its transcript, with failed set: the run
// must end with exit code 255.
std::unique_ptr<FrontEnd> StartScriptFrontEnd(const char* scriptPath, const char* transcriptPath, std::string& why,
                                              bool* failed);

}  // namespace desktop
