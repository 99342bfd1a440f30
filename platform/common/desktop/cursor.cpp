// The two system cursors, the cursor on the screen, and the key state that
// GetKeyState reports.
#include "platform/common/desktop/desktop.h"
#include "platform/common/desktop/front_end.h"

namespace desktop {

namespace {

// Handles of the system cursors: the addresses of two objects of ours, so
// they can never be confused with another handle.
char arrowObject;
char waitObject;

struct CursorState {
  HCURSOR screenCursor = reinterpret_cast<HCURSOR>(&arrowObject);
  bool keyDown[256] = {};
};
CursorState cursors;

}  // namespace

HCURSOR ArrowCursor() { return reinterpret_cast<HCURSOR>(&arrowObject); }
HCURSOR WaitCursor() { return reinterpret_cast<HCURSOR>(&waitObject); }
HCURSOR ScreenCursor() { return cursors.screenCursor; }
void ResetCursor() { cursors = CursorState(); }

void SetKeyState(int virtualKey, bool down) {
  if (virtualKey >= 0 && virtualKey < 256) cursors.keyDown[virtualKey] = down;
}

}  // namespace desktop

HCURSOR LoadCursor(HINSTANCE instance, LPCSTR name) {
  if (instance != nullptr) return nullptr;
  if (name == IDC_ARROW) return desktop::ArrowCursor();
  if (name == IDC_WAIT) return desktop::WaitCursor();
  return nullptr;
}

HCURSOR SetCursor(HCURSOR cursor) {
  HCURSOR previous = desktop::cursors.screenCursor;
  if (cursor != previous) {
    desktop::cursors.screenCursor = cursor;
    desktop::CurrentFrontEnd().CursorChanged(cursor);
  }
  return previous;
}

short GetKeyState(int virtualKey) {
  if (virtualKey < 0 || virtualKey >= 256 || !desktop::cursors.keyDown[virtualKey]) return 0;
  return static_cast<short>(-0x8000);
}

