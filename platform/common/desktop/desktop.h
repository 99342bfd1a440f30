// The desktop of the terminal and script front-ends: a small window manager
// of our own.
//
// The program sees the window calls of winapi.h. Behind them lives this
// model: dialogs and their controls, created from a dialog template, with
// their texts, styles, check states, edit selections, focus and the message
// queue. A front-end (front_end.h) shows the model and feeds it input; the
// model itself never draws and never reads a terminal.
//
// Geometry: a character cell is 4 horizontal and 8 vertical dialog units,
// and the desktop counts 8 x 16 pixels to a cell, so one dialog unit is two
// pixels each way. A framed dialog has one cell of frame at the left and
// right and one row at the top (which carries the caption) and bottom.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/winapi.h"

namespace desktop {

constexpr int CELL_WIDTH = 8;  // pixels of a character cell
constexpr int CELL_HEIGHT = 16;
constexpr int PIXELS_PER_DIALOG_UNIT = 2;
// The frame of a dialog with a border or caption, in pixels.
constexpr int FRAME_LEFT = CELL_WIDTH;
constexpr int FRAME_RIGHT = CELL_WIDTH;
constexpr int FRAME_TOP = CELL_HEIGHT;
constexpr int FRAME_BOTTOM = CELL_HEIGHT;

enum class WindowKind { Dialog, Button, Edit, Static };

struct Window {
  HWND handle = nullptr;
  WindowKind kind = WindowKind::Static;
  WNDPROC proc = nullptr;
  HWND parent = nullptr;  // the dialog of a control; 0 for a dialog
  HWND owner = nullptr;  // a dialog's owner window, or 0
  int id = 0;  // a control's ID from the template
  DWORD style = 0;  // WS_VISIBLE and WS_DISABLED live here too
  std::string text;  // ANSI
  // For a dialog: its window rectangle on the screen. For a control: its
  // rectangle in the dialog's client area. Pixels.
  RECT rect = {};
  bool needsPaint = false;

  // Buttons
  int check = 0;  // BM_SETCHECK state of a check box
  bool pressed = false;  // held down by the mouse or the space bar

  // Edit fields: the selection runs from anchor to caret (either order);
  // firstVisible is the first character shown (horizontal scrolling).
  size_t limit = 30000;  // characters typing may reach; the platform's default
  size_t anchor = 0;
  size_t caret = 0;
  size_t firstVisible = 0;

  // Dialogs
  DLGPROC dialogProc = nullptr;
  std::vector<HWND> children;  // in template order, which is the tab order
  int defaultId = IDOK;
  HWND lastFocus = nullptr;  // the control that had the focus last
  bool modal = false;
  bool ended = false;
  int result = 0;
};

// ---- Windows (window.cpp)

// The window of a handle, or nullptr for 0, a destroyed window or a value
// that never was a window.
Window* FindWindow(HWND handle);
// Makes a window and gives it a fresh handle; handles are never reused.
Window* NewWindow(WindowKind kind, WNDPROC proc);
// Every dialog in creation order; the last one not ended is the active one.
const std::vector<HWND>& Dialogs();
HWND ActiveDialog();
// Destroys every window: the table as at the program's start (tests start
// again from nothing).
void ResetWindows();
// The dialog's client area on the screen.
RECT ClientRectOnScreen(const Window* dialog);
// A control's rectangle on the screen; a dialog's window rectangle.
RECT ScreenRect(const Window* window);
bool IsVisibleWindow(const Window* window);
// Marks the window for a WM_PAINT (coalesced).
void Invalidate(Window* window);
// Takes the mark away: the window has been painted.
void Validate(Window* window);
// Whether some window carries the mark, and a count that changes whenever a
// window gets it. The queue asks before it looks for a window to paint, so
// that the drain after each write of an unzip run, which almost always finds
// nothing, costs next to nothing.
bool PaintsPending();
unsigned long PaintGeneration();
// What a window procedure does with a message it does not handle itself.
LRESULT DefaultWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
// The text as displayed: without SS_NOPREFIX (and on buttons) "&x" marks x
// as the mnemonic and "&&" stands for "&". mnemonicIndex gets the position of
// the marked character in the result, or -1.
std::string DisplayText(const Window* window, int* mnemonicIndex);
// The marked mnemonic character of a control, or 0.
char MnemonicOf(const Window* window);

// ---- Controls (button.cpp, edit.cpp, static.cpp)
LRESULT ButtonProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT EditProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT StaticProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
bool IsPushButton(const Window* window);
bool IsCheckBox(const Window* window);
// A click: an auto check box toggles, then the parent gets WM_COMMAND
// BN_CLICKED. Nothing happens to a disabled button.
void ClickButton(HWND button);
// How many characters of an edit field fit in its width.
size_t EditVisibleColumns(const Window* edit);

// ---- Dialog manager (dialog_manager.cpp)
// Keeps the default-button look on the focused push button, or on the
// default ID's button when no push button has the focus.
void UpdateDefaultLook(Window* dialog);

// ---- Queue (queue.cpp)
// Posts a message as the front-end's input; character (0 = none) is what a
// key press types, which TranslateMessage makes its WM_CHAR or WM_SYSCHAR.
void PostInput(const MSG& msg, UINT character = 0);
// Empties the queue: its state as at the program's start.
void ResetQueue();

// ---- Cursors and keys (cursor.cpp)
HCURSOR ArrowCursor();
HCURSOR WaitCursor();
// The cursor on the screen now.
HCURSOR ScreenCursor();
// The arrow on the screen and no key down, as at the program's start.
void ResetCursor();
void SetKeyState(int virtualKey, bool down);

// ---- Task (task.cpp)
class FrontEnd;
bool ThreeDLook();
// The task as at the program's start (the plain look, no run words), with
// this front-end.
void ResetTask(std::unique_ptr<FrontEnd> frontEnd);

}  // namespace desktop
