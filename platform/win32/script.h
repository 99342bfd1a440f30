// The script front-end on the Win32 host: what the window calls of
// windows.cpp tell it, and ask of it, while a script drives the real dialog
// and message boxes (KORVEX_SCRIPT). Without a script every call here does
// nothing, and the windows are the user's.
#pragma once

#include <string>

#include "platform/winapi.h"

namespace scripted {

// Whether a script drives the windows.
bool Running();

// The owner a dialog gets: the one the program gave, or one of ours that
// hears when the dialog's loop waits, when it gave none.
HWND OwnerFor(HWND owner);
// A modal loop is about to wait for input (WM_ENTERIDLE): when it is the
// program's dialog's, the script's next input is posted.
void Idle(HWND waiting);
// The program's dialog has been initialized; the innermost one has ended.
void DialogStarted(HWND dialog);
void DialogEnded(int result);
// A message box the script answers as soon as it is made; its result.
int MessageBox(HWND owner, LPCSTR text, LPCSTR title, UINT style);
// A PeekMessage found the queue empty: whether scripted input has been
// posted since, so that the queue is worth another look.
bool InputOnEmptyQueue();
void TextChanged(HWND window, const std::string& previous);
void CursorChanged(HCURSOR cursor);

}  // namespace scripted

// A run with nobody at the screen (task.cpp): every message box is answered
// with its default button, its text written to the console.
namespace unattended {

bool Running();
int MessageBox(LPCSTR text, UINT style);

}  // namespace unattended
