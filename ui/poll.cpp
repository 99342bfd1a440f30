// The message drain of an unzip run. The run holds the program's only
// thread, so after every write the queue is emptied here: painting and
// other harmless messages go on to their windows, the mouse keeps the
// hourglass, and a click or key press aimed at the dialog asks whether to
// abort instead of reaching its control.
#include "base/abort.h"
#include "base/messages.h"
#include "base/state.h"
#include "ui/ui.h"

namespace {

// Bit 31 of a character message's lParam: the key's transition state.
constexpr uint32_t TRANSITION_BIT = 0x80000000u;

}  // namespace

BOOL DrainUntilUserInput(HWND dialog, HCURSOR waitCursor) {
  MSG msg;
  while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) {
    switch (msg.message) {
      case WM_SETCURSOR:
      case WM_NCMOUSEMOVE:
      case WM_MOUSEMOVE:
        SetCursor(waitCursor);
        continue;
      case WM_CHAR:
        if (!(static_cast<uint32_t>(msg.lParam) & TRANSITION_BIT)) continue;
        [[fallthrough]];
      case WM_VKEYTOITEM:
      case WM_NCLBUTTONDOWN:
      case WM_NCLBUTTONDBLCLK:
      case WM_KEYDOWN:
      case WM_LBUTTONDOWN:
      case WM_LBUTTONDBLCLK:
        // Whatever else is queued waits for the next drain.
        if (msg.hwnd == dialog || GetParent(msg.hwnd) == dialog) return TRUE;
        continue;
      default:
        TranslateMessage(&msg);
        DispatchMessage(&msg);
    }
  }
  return FALSE;
}

BOOL PollForAbort() {
  return DrainUntilUserInput(state.dialogWindow, state.waitCursor) &&
         Ask(MSG_ABORT_QUESTION, MessageText(MSG_ABORT_QUESTION)) == IDYES;
}
