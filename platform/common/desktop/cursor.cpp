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
HCURSOR screenCursor = reinterpret_cast<HCURSOR>(&arrowObject);
bool keyDown[256];

}  // namespace

HCURSOR ArrowCursor() { return reinterpret_cast<HCURSOR>(&arrowObject); }
HCURSOR WaitCursor() { return reinterpret_cast<HCURSOR>(&waitObject); }
HCURSOR ScreenCursor() { return screenCursor; }
void ResetCursor() { screenCursor = ArrowCursor(); }

void SetKeyState(int virtualKey, bool down) {
  if (virtualKey >= 0 && virtualKey < 256) keyDown[virtualKey] = down;
}

}  // namespace desktop

HCURSOR LoadCursor(HINSTANCE instance, LPCSTR name) {
  if (instance != nullptr) return nullptr;
  if (name == IDC_ARROW) return desktop::ArrowCursor();
  if (name == IDC_WAIT) return desktop::WaitCursor();
  return nullptr;
}

HCURSOR SetCursor(HCURSOR cursor) {
  HCURSOR previous = desktop::screenCursor;
  if (cursor != previous) {
    desktop::screenCursor = cursor;
    desktop::CurrentFrontEnd().CursorChanged(cursor);
  }
  return previous;
}

short GetKeyState(int virtualKey) {
  if (virtualKey < 0 || virtualKey >= 256 || !desktop::keyDown[virtualKey]) return 0;
  return static_cast<short>(-0x8000);
}

