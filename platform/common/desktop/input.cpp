// Helpers with which front-ends post the user's input: key presses and
// clicks, as the messages a keyboard and mouse produce.
#include "platform/common/desktop/desktop.h"
#include "platform/common/desktop/front_end.h"

namespace desktop {

namespace {

// lParam of key messages: repeat count 1; bit 29 says Alt is down, bit 30
// that the key was down before, bit 31 that it is being released.
constexpr LPARAM KEY_REPEAT_ONCE = 0x00000001;
constexpr LPARAM KEY_ALT = 0x20000000;
constexpr LPARAM KEY_WAS_DOWN = 0x40000000;
constexpr LPARAM KEY_RELEASED = static_cast<LPARAM>(0x80000000u);

bool Contains(const RECT& r, POINT p) { return p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom; }

}  // namespace

HWND KeyTarget() {
  if (HWND f = GetFocus()) return f;
  return ActiveDialog();
}

void PostKeyPress(HWND target, UINT virtualKey, UINT character, bool alt) {
  LPARAM altBit = alt ? KEY_ALT : 0;
  UINT down = alt ? WM_SYSKEYDOWN : WM_KEYDOWN;
  UINT up = alt ? WM_SYSKEYUP : WM_KEYUP;
  PostInput(MSG{target, down, virtualKey, KEY_REPEAT_ONCE | altBit, 0, {0, 0}}, character);
  PostInput(MSG{target, up, virtualKey, KEY_REPEAT_ONCE | altBit | KEY_WAS_DOWN | KEY_RELEASED, 0, {0, 0}});
}

HWND WindowFromPoint(POINT screen, POINT* client) {
  Window* dialog = FindWindow(ActiveDialog());
  if (dialog == nullptr) return nullptr;
  RECT area = ClientRectOnScreen(dialog);
  if (!Contains(area, screen)) return nullptr;
  for (HWND h : dialog->children) {
    Window* c = FindWindow(h);
    // Disabled controls and static texts let the click through to the dialog.
    if (c == nullptr || c->kind == WindowKind::Static || (c->style & WS_DISABLED) != 0 || !IsVisibleWindow(c)) continue;
    RECT r = ScreenRect(c);
    if (!Contains(r, screen)) continue;
    if (client != nullptr) *client = {screen.x - r.left, screen.y - r.top};
    return h;
  }
  if (client != nullptr) *client = {screen.x - area.left, screen.y - area.top};
  return dialog->handle;
}

void PostClick(POINT screen) {
  POINT client;
  HWND target = WindowFromPoint(screen, &client);
  if (target == nullptr) return;
  LPARAM at = MAKELONG(client.x, client.y);
  PostInput(MSG{target, WM_LBUTTONDOWN, MK_LBUTTON, at, 0, screen});
  PostInput(MSG{target, WM_LBUTTONUP, 0, at, 0, screen});
}

}  // namespace desktop
