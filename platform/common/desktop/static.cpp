// Static texts: labels, the prompt and the status line. They take no input;
// the dialog manager reads their "&" mnemonics.
#include "platform/common/desktop/desktop.h"

namespace desktop {

LRESULT StaticProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_GETDLGCODE) return DLGC_STATIC;
  return DefaultWindowProc(window, message, wParam, lParam);
}

}  // namespace desktop
