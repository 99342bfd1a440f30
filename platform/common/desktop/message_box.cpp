// MessageBox of the desktop model: the front-end shows the box and brings
// back the user's choice.
#include "platform/common/desktop/desktop.h"
#include "platform/common/desktop/front_end.h"

int MessageBox(HWND owner, LPCSTR text, LPCSTR title, UINT style) {
  return desktop::CurrentFrontEnd().ShowMessageBox(desktop::MessageBoxOf(owner, text, title, style));
}
