// MessageBox: the buttons its style asks for and its default button; the
// front-end shows the box and brings back the user's choice.
#include "platform/common/desktop/desktop.h"
#include "platform/common/desktop/front_end.h"

namespace desktop {

const char* ButtonName(int id) {
  switch (id) {
    case IDOK: return "OK";
    case IDCANCEL: return "Cancel";
    case IDABORT: return "Abort";
    case IDRETRY: return "Retry";
    case IDIGNORE: return "Ignore";
    case IDYES: return "Yes";
    case IDNO: return "No";
    default: return "?";
  }
}

}  // namespace desktop

int MessageBox(HWND owner, LPCSTR text, LPCSTR title, UINT style) {
  desktop::MessageBoxRequest box;
  box.owner = owner;
  box.text = text != nullptr ? text : "";
  box.title = title != nullptr ? title : "";
  box.style = style;
  switch (style & MB_TYPEMASK) {
    case MB_OKCANCEL: box.buttons = {IDOK, IDCANCEL}; break;
    case MB_ABORTRETRYIGNORE: box.buttons = {IDABORT, IDRETRY, IDIGNORE}; break;
    case MB_YESNOCANCEL: box.buttons = {IDYES, IDNO, IDCANCEL}; break;
    case MB_YESNO: box.buttons = {IDYES, IDNO}; break;
    case MB_RETRYCANCEL: box.buttons = {IDRETRY, IDCANCEL}; break;
    default: box.buttons = {IDOK}; break;
  }
  // A default beyond the last button falls back to the first, as on the
  // platform.
  size_t index = (style & MB_DEFMASK) >> 8;
  box.defaultButton = box.buttons[index < box.buttons.size() ? index : 0];
  return desktop::CurrentFrontEnd().ShowMessageBox(box);
}
