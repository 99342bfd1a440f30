// What the script front-end asks of the windows it drives (script.h), on the
// desktop model of the terminal and script front-ends.
#include "platform/common/desktop/desktop.h"
#include "platform/common/desktop/script.h"

namespace desktop {

bool ViewWindow(HWND window, WindowView* view) {
  const Window* w = FindWindow(window);
  if (w == nullptr) return false;
  view->parent = w->parent;
  view->isDialog = w->kind == WindowKind::Dialog;
  view->id = w->id;
  view->text = w->text;
  view->edit = w->kind == WindowKind::Edit;
  view->limit = view->edit ? w->limit : 0;
  view->checkBox = IsCheckBox(w);
  view->checked = w->check != 0;
  view->hidden = !IsVisibleWindow(w);
  view->disabled = (w->style & WS_DISABLED) != 0;
  return true;
}

std::vector<HWND> DialogControls(HWND dialog) {
  const Window* d = FindWindow(dialog);
  return d != nullptr ? d->children : std::vector<HWND>();
}

void FocusForTyping(HWND edit) {
  SetFocus(edit);
  SendMessage(edit, EM_SETSEL, 0, -1);
}

}  // namespace desktop
