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
//
// The front-end drives whichever windows its host has: the POSIX host's own
// desktop model, or on the Win32 host the real dialog and message boxes of
// user32. What it asks of them is the short list at the end of this file,
// with KeyTarget, PostKeyPress and PostClick (front_end.h) and ActiveDialog,
// SetKeyState, WaitCursor and ArrowCursor (desktop.h); each host gives them.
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

// ---- What the script front-end asks of the host's windows
// (script_model.cpp on the POSIX host, win32/script_windows.cpp on Win32)

// What the transcript says of a window, and what decides whether an action
// applies to it.
struct WindowView {
  HWND parent = nullptr;  // a control's dialog
  bool isDialog = false;
  int id = 0;
  std::string text;  // ANSI
  bool edit = false;
  size_t limit = 0;  // an edit field's: the bytes typing may reach (0: not known)
  bool checkBox = false;
  bool checked = false;
  bool hidden = false;
  bool disabled = false;
};
// False when the handle is no window of the program's.
bool ViewWindow(HWND window, WindowView* view);
// A dialog's controls in the template's order.
std::vector<HWND> DialogControls(HWND dialog);
// Gives an edit field the focus with its whole text selected, so that what
// is typed next replaces it.
void FocusForTyping(HWND edit);

}  // namespace desktop
