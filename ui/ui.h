// The user interface: the main dialog, abort polling, starting programs and
// the information boxes, and the 3D controls.
#pragma once

#include "base/state.h"
#include "platform/winapi.h"

// Main dialog
BOOL MainDialogProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
// Puts "Unzipping <file name>" on the status line.
void ShowUnzipping();

// Drains the message queue during a run; TRUE when the user confirmed an abort.
BOOL PollForAbort();
// What an unzip run under the main dialog reports to: its status line
// (ShowUnzipping) and its abort polling (PollForAbort).
extern const RunWindow DIALOG_RUN_WINDOW;
// The drain itself: dispatches what is queued, keeping waitCursor, until a
// click or key press aimed at dialog or one of its controls is taken off the
// queue (TRUE: the caller asks about it) or the queue is empty (FALSE).
BOOL DrainUntilUserInput(HWND dialog, HCURSOR waitCursor);

// Programs and information boxes
// With successor, the command is the after-unzip command: the task ends
// with it (WinExecSuccessor).
BOOL RunCommand(const char* commandLine, BOOL successor);
BOOL RunArchiver();
void ShowHelp();

// 3D controls
void Use3dControls(int on, HINSTANCE instance);
