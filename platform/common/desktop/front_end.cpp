// What every front-end shares, on either host: the names of message box
// buttons, the buttons a box's style asks for, the key a typed character
// comes with, and the plain reasons of failures.
#include "platform/common/desktop/front_end.h"

#include "platform/common/host.h"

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

MessageBoxRequest MessageBoxOf(HWND owner, LPCSTR text, LPCSTR title, UINT style) {
  MessageBoxRequest box;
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
  return box;
}

UINT VirtualKeyOfCharacter(UINT c) {
  if (c >= 'a' && c <= 'z') return c - 'a' + 'A';
  if ((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) return c;
  switch (c) {
    case ' ': return VK_SPACE;
    case '\t': return VK_TAB;
    case '\r': return VK_RETURN;
    case 0x1B: return VK_ESCAPE;
    case 0x08: return VK_BACK;
    // Punctuation and other characters share one code; their ASCII values
    // would read as arrows and editing keys ('.' is VK_DELETE).
    default: return VK_PACKET;
  }
}

void NoteProgramResult(const char* commandLine, UINT result) {
  CurrentFrontEnd().ProgramStarted(commandLine, result);
  if (result >= 32) return;
  const char* why = "it could not be started";
  switch (result) {
    case host::DOS_FILE_NOT_FOUND: why = "no such file"; break;
    case host::DOS_PATH_NOT_FOUND: why = "no such folder"; break;
    case host::DOS_ACCESS_DENIED: why = "not executable (permission denied)"; break;
    case host::DOS_BAD_FORMAT: why = "not executable (not a program this system runs)"; break;
    case host::DOS_OUT_OF_MEMORY: why = "not enough memory"; break;
    default: break;
  }
  NoteFailureReason((std::string(commandLine) + " could not start: " + why).c_str());
}

}  // namespace desktop

// The same reason twice in a row (a creation tried again) is named once.
void NoteFailureReason(LPCSTR why) {
  static std::string last;
  if (why == nullptr || *why == '\0' || !desktop::HasFrontEnd() || last == why) return;
  last = why;
  desktop::CurrentFrontEnd().FailureReason(host::ShownText(why));
}
