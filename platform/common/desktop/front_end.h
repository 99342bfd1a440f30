// A front-end of the desktop: what shows the model to a user and feeds it
// the user's input.
//
// On the POSIX host four exist: the terminal (ncurses), the script (actions
// read from a file, a transcript written), the unattended one (nobody at the
// screen) and the test front-end of test_hooks.h. On the Win32 host the real
// windows show the dialog and only the script front-end exists, driving them
// (platform/win32/script_windows.cpp). The desktop calls the front-end at the moments below; a front-end reads the
// model (desktop.h) and posts input with the helpers at the end of this
// file, as the messages a real user's keys and mouse would produce.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/common/desktop/desktop.h"
#include "platform/winapi.h"

namespace desktop {

// A message box the program asked for.
struct MessageBoxRequest {
  HWND owner;  // 0 or the window passed (a dialog, normally)
  std::string title;  // ANSI
  std::string text;  // ANSI; lines separated by \n
  UINT style;  // as passed: buttons, icon, default button
  std::vector<int> buttons;  // IDOK, IDCANCEL, IDYES, ... in display order
  int defaultButton;  // one of buttons
};

class FrontEnd {
 public:
  virtual ~FrontEnd() = default;

  // The screen in character cells.
  virtual int Columns() const { return 80; }
  virtual int Rows() const { return 25; }
  // The terminal front-end (it offers the built-in 3D look).
  virtual bool IsTerminal() const { return false; }

  // ---- Input
  // GetMessage found the queue empty: post the user's next input, waiting
  // for it as long as it takes. Returning without posting anything is
  // allowed (the desktop asks again); a front-end that can never give input
  // must end the program rather than return forever.
  virtual void WaitForInput() = 0;
  // PeekMessage found the queue empty: post input that has arrived since,
  // without waiting. Nothing posted means the queue stays empty.
  virtual void QueueFoundEmpty() {}
  // A modal message box: show it, wait for the user's choice and return it
  // (one of box.buttons). The queue must be left as it is: messages queued
  // before the box are still there after it.
  virtual int ShowMessageBox(const MessageBoxRequest& box) = 0;

  // ---- What happens on the desktop
  // A window's WM_PAINT reached the default handling: draw it from the model.
  virtual void Paint(HWND) {}
  // A dialog has been initialized and given its focus.
  virtual void DialogShown(HWND) {}
  // A modal dialog ended with EndDialog's result (a modeless one when
  // EndDialog is called).
  virtual void DialogEnded(HWND, int) {}
  // A window's text was set; previous holds the text before.
  virtual void TextChanged(HWND, const std::string& /*previous*/) {}
  virtual void CursorChanged(HCURSOR) {}
  // WinExec started a program (result >= 32) or failed (result < 32).
  virtual void ProgramStarted(const char* /*commandLine ANSI*/, UINT /*result*/) {}
  // The program switched the built-in 3D look of its windows.
  virtual void ThreeDLookChanged(bool) {}
  // The task's successor (the after-unzip command) is about to run: the
  // screen goes back to it, as at Exit. Exit follows once it has ended.
  virtual void ReleaseScreen() {}
  // The program ends with this code: last words, terminal restored. The
  // desktop exits the process afterwards.
  virtual void Exit(int) {}
};

// The front-end in use. Without one installed, the hooks' fallback is
// (hooks::FallbackFrontEnd): the test front-end in a test program; in the
// shipped stub, which chooses its front-end before anything is shown, an
// abort as a fault of the program.
FrontEnd& CurrentFrontEnd();
void UseFrontEnd(std::unique_ptr<FrontEnd> frontEnd);
bool HasFrontEnd();

// The terminal front-end, or nullptr with the reason in `why`.
std::unique_ptr<FrontEnd> StartTerminalFrontEnd(std::string& why);
// The unattended front-end (the POSIX host's unattended.cpp): nobody at the
// screen; with progress, a progress line on standard error when it is a
// terminal.
std::unique_ptr<FrontEnd> StartUnattendedFrontEnd(bool progress);
// The test front-end of platform/test_hooks.h.
std::unique_ptr<FrontEnd> MakeTestFrontEnd();

// ---- Input helpers for front-ends (input.cpp)

// Where keys go: the focused window, else the active dialog; 0 without one.
HWND KeyTarget();
// A key pressed and released: WM_KEYDOWN then WM_KEYUP, or with alt
// WM_SYSKEYDOWN/WM_SYSKEYUP. character (a Unicode character, 0 = none) is what
// the key types: TranslateMessage turns the key press into WM_CHAR/WM_SYSCHAR
// with that character in wParam, as in a window of the platform's Unicode
// calls.
void PostKeyPress(HWND target, UINT virtualKey, UINT character, bool alt);
// The window under a point on the screen: a visible, enabled control of the
// active dialog (statics let clicks through), else the dialog when the point
// is in its client area. client gets the point in that window's client
// coordinates. 0 when the point is outside the dialog.
HWND WindowFromPoint(POINT screen, POINT* client);
// Left button pressed and released at a point of the screen, delivered to
// the window under it.
void PostClick(POINT screen);

// ---- What every front-end shares, on either host (front_end.cpp)

// The names of message box buttons as users see them: "OK", "Cancel", ...
const char* ButtonName(int id);
// The virtual key a typed character comes with.
UINT VirtualKeyOfCharacter(UINT character);
// The box MessageBox asks for: the buttons its style names, and its default
// button.
MessageBoxRequest MessageBoxOf(HWND owner, LPCSTR text, LPCSTR title, UINT style);

}  // namespace desktop
