// The script front-end on the Win32 host: the shared front-end
// (common/desktop/script.cpp) drives user32's real dialog and message boxes.
//
// The real modal loops are user32's, so the moments the front-end acts on
// are found there: the dialog's loop about to wait for input sends its owner
// WM_ENTERIDLE (a dialog the program gave no owner gets a hidden one of
// ours, so that there is someone to tell), the moment of the script's next
// input; during an unzip run the program's own drain (PeekMessage) finding
// the queue empty is the other one, as on the desktop model. A message box
// is answered as soon as user32 has made it (a hook sees its
// WM_INITDIALOG): a click on its button, which its loop then takes.
//
// Input is posted to the real windows as the messages a keyboard and mouse
// give after translation, so that what a key types does not depend on a
// keyboard layout: a typed character is its WM_CHAR (UTF-16, two for a
// character past the first plane), Alt with a letter its WM_SYSCHAR, the
// named keys WM_KEYDOWN and WM_KEYUP (TranslateMessage adds the character
// of Enter, Escape, Tab, Space and Backspace, as for a real key), a click
// WM_LBUTTONDOWN and WM_LBUTTONUP at the middle of the window under the
// point. Shift is the thread's keyboard state, which GetKeyState reads.
#include "platform/win32/script.h"

#include <memory>
#include <string>
#include <vector>

#include "platform/common/desktop/front_end.h"
#include "platform/common/desktop/script.h"
#include "platform/common/host.h"
#include "platform/win32/w32.h"

namespace {

// Win32's numbers of messages the program's interface does not name.
constexpr unsigned WIN32_BM_GETCHECK = 0x00F0;
constexpr unsigned WIN32_BM_CLICK = 0x00F5;
constexpr unsigned WIN32_EM_SETSEL = 0x00B1;
// lParam of key messages: repeat count 1, the scan code in bits 16 to 23;
// bit 29 says Alt is down, bit 30 that the key was down before, bit 31 that
// it is being released.
constexpr LPARAM KEY_REPEAT_ONCE = 0x00000001;
constexpr LPARAM KEY_ALT = 0x20000000;
constexpr LPARAM KEY_WAS_DOWN = 0x40000000;
constexpr LPARAM KEY_RELEASED = static_cast<LPARAM>(0x80000000u);

std::unique_ptr<desktop::FrontEnd> frontEnd;
// The program's dialogs that run, the innermost last.
std::vector<HWND> dialogs;

// The message box shown now, and whether it has been answered.
bool boxShown = false;
desktop::MessageBoxRequest box;
int boxAnswer = 0;
bool boxAnswered = false;

// Counts every message the script posts.
unsigned long inputPosted = 0;
HCURSOR shownCursor = nullptr;

void* Handle(HWND window) { return static_cast<void*>(window); }
HWND HandleOf(void* window) { return static_cast<HWND>(window); }

void Post(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  w32::Post(Handle(window), message, wParam, lParam);
  inputPosted++;
}

// A Unicode character as the UTF-16 units of WM_CHAR or WM_SYSCHAR.
void PostCharacter(HWND window, UINT message, UINT character, LPARAM lParam) {
  if (character >= 0x10000) {
    UINT c = character - 0x10000;
    Post(window, message, 0xD800 + (c >> 10), lParam);
    Post(window, message, 0xDC00 + (c & 0x3FF), lParam);
  } else {
    Post(window, message, character, lParam);
  }
}

bool SameText(const std::string& a, const char* b) { return lstrcmpi(a.c_str(), b) == 0; }

void IdleHeard(void* waiting) noexcept { scripted::Idle(HandleOf(waiting)); }

// The message box has been made: the button of the script's answer is
// clicked, which the box's loop takes once it runs. A box that lacks the
// button (the script has checked the style asks for it) is told the answer
// as the button would tell it.
void AnswerBox(void* shown) noexcept {
  if (boxAnswered) return;
  boxAnswered = true;
  boxAnswer = frontEnd->ShowMessageBox(box);
  void* button = w32::DialogItem(shown, boxAnswer);
  if (button != nullptr) {
    Post(HandleOf(button), WIN32_BM_CLICK, 0, 0);
  } else {
    Post(HandleOf(shown), WM_COMMAND, static_cast<WPARAM>(boxAnswer), 0);
  }
}

}  // namespace

namespace scripted {

bool Running() { return frontEnd != nullptr; }

HWND OwnerFor(HWND owner) {
  if (!Running() || owner != nullptr) return owner;
  return HandleOf(w32::IdleOwner(IdleHeard));
}

void Idle(HWND waiting) {
  // A message box's loop is its own business: the box is answered as soon
  // as it is made.
  if (!Running() || boxShown || waiting != desktop::ActiveDialog()) return;
  frontEnd->WaitForInput();
}

void DialogStarted(HWND dialog) {
  if (!Running()) return;
  dialogs.push_back(dialog);
  frontEnd->DialogShown(dialog);
}

void DialogEnded(int result) {
  if (!Running() || dialogs.empty()) return;
  HWND dialog = dialogs.back();
  dialogs.pop_back();
  frontEnd->DialogEnded(dialog, result);
}

int MessageBox(HWND owner, LPCSTR text, LPCSTR title, UINT style) {
  box = desktop::MessageBoxOf(owner, text, title, style);
  boxShown = true;
  boxAnswered = false;
  w32::WatchDialogs(AnswerBox);
  int result = w32::ShowMessageBox(Handle(owner), host::Text(text), host::Text(title), style);
  w32::WatchDialogs(nullptr);
  boxShown = false;
  return result;
}

bool InputOnEmptyQueue() {
  if (!Running() || boxShown) return false;
  unsigned long before = inputPosted;
  frontEnd->QueueFoundEmpty();
  return inputPosted != before;
}

void TextChanged(HWND window, const std::string& previous) {
  if (Running()) frontEnd->TextChanged(window, previous);
}

void CursorChanged(HCURSOR cursor) {
  if (!Running()) return;
  if (shownCursor == nullptr) shownCursor = desktop::ArrowCursor();
  if (cursor == shownCursor) return;
  shownCursor = cursor;
  frontEnd->CursorChanged(cursor);
}

}  // namespace scripted

namespace desktop {

FrontEnd& CurrentFrontEnd() { return *frontEnd; }
void UseFrontEnd(std::unique_ptr<FrontEnd> chosen) { frontEnd = std::move(chosen); }
bool HasFrontEnd() { return frontEnd != nullptr; }

HWND ActiveDialog() { return dialogs.empty() ? nullptr : dialogs.back(); }

HWND KeyTarget() {
  if (HWND focus = GetFocus()) return focus;
  return ActiveDialog();
}

void PostKeyPress(HWND target, UINT virtualKey, UINT character, bool alt) {
  if (alt) {
    PostCharacter(target, WM_SYSCHAR, character, KEY_REPEAT_ONCE | KEY_ALT);
    return;
  }
  bool named = character == 0 || virtualKey == VK_SPACE || virtualKey == VK_RETURN || virtualKey == VK_ESCAPE ||
               virtualKey == VK_TAB || virtualKey == VK_BACK;
  if (!named) {
    PostCharacter(target, WM_CHAR, character, KEY_REPEAT_ONCE);
    return;
  }
  LPARAM scan = static_cast<LPARAM>(w32::ScanCode(virtualKey) & 0xFF) << 16;
  Post(target, WM_KEYDOWN, virtualKey, KEY_REPEAT_ONCE | scan);
  Post(target, WM_KEYUP, virtualKey, KEY_REPEAT_ONCE | scan | KEY_WAS_DOWN | KEY_RELEASED);
}

void PostClick(POINT screen) {
  HWND dialog = ActiveDialog();
  if (dialog == nullptr) return;
  int32_t x = 0;
  int32_t y = 0;
  HWND target = HandleOf(w32::ChildAt(Handle(dialog), screen.x, screen.y, &x, &y));
  if (target == nullptr) return;
  LPARAM at = MAKELONG(x, y);
  Post(target, WM_LBUTTONDOWN, MK_LBUTTON, at);
  Post(target, WM_LBUTTONUP, 0, at);
}

void SetKeyState(int virtualKey, bool down) {
  if (virtualKey == VK_SHIFT) w32::SetShiftDown(down);
}

HCURSOR ArrowCursor() { return LoadCursor(nullptr, IDC_ARROW); }
HCURSOR WaitCursor() { return LoadCursor(nullptr, IDC_WAIT); }

bool ViewWindow(HWND window, WindowView* view) {
  if (!w32::IsWindow(Handle(window))) return false;
  std::string kind = w32::ClassName(Handle(window));
  uint32_t style = w32::Style(Handle(window));
  uint32_t buttonType = style & BS_TYPEMASK;
  view->parent = GetParent(window);
  view->isDialog = kind == "#32770";
  view->id = GetDlgCtrlID(window);
  view->text = w32::Text(Handle(window));
  view->edit = SameText(kind, "Edit");
  view->checkBox = SameText(kind, "Button") && (buttonType == BS_CHECKBOX || buttonType == BS_AUTOCHECKBOX);
  view->checked = view->checkBox && w32::Send(Handle(window), WIN32_BM_GETCHECK, 0, 0) != 0;
  // Its own visibility: the dialog is shown only after its initialization.
  view->hidden = (style & WS_VISIBLE) == 0;
  view->disabled = (style & WS_DISABLED) != 0;
  return true;
}

std::vector<HWND> DialogControls(HWND dialog) {
  std::vector<HWND> controls;
  for (void* c : w32::Children(Handle(dialog))) controls.push_back(HandleOf(c));
  return controls;
}

void FocusForTyping(HWND edit) {
  w32::SetFocus(Handle(edit));
  w32::Send(Handle(edit), WIN32_EM_SETSEL, 0, -1);
}

}  // namespace desktop

namespace host {

void NoteProgramStart(const char* commandLine, UINT result) {
  if (scripted::Running()) desktop::NoteProgramResult(commandLine, result);
}

}  // namespace host
