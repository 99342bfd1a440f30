/*
 * Support for the desktop tests. TemplateBuilder writes dialog template bytes by hand, and
 * RecordingDialogProc appends every message it gets to the shared DialogLog. DesktopTest opens the
 * real template modelessly and drives it. Key, Type and Click post input through the front-end and
 * then call Pump, so each returns only once the queue is empty and its effects can be checked.
 * SetUp resets the desktop, Shift, the log and initDialogResult, because all of them outlive a
 * single test.
 */
#include "tests/desktop/desktop_fixture.h"

#include "platform/common/desktop/front_end.h"
#include "platform/common/utf8.h"

namespace {

// Writes the low byte first. A negative v keeps the low 16 bits of its two's-complement form.
void Word(std::string& s, int v) {
  s += static_cast<char>(v & 0xFF);
  s += static_cast<char>((v >> 8) & 0xFF);
}

void Dword(std::string& s, DWORD v) {
  Word(s, static_cast<int>(v & 0xFFFF));
  Word(s, static_cast<int>(v >> 16));
}

}  // namespace

TemplateBuilder::TemplateBuilder(DWORD style, int x, int y, int cx, int cy, const std::string& caption) {
  Dword(bytes, style);
  bytes += '\0';  // the count, filled in by Build
  Word(bytes, x);
  Word(bytes, y);
  Word(bytes, cx);
  Word(bytes, cy);
  bytes += '\0';  // no menu
  bytes += '\0';  // the default class
  bytes += caption + '\0';
  // The point size and face name follow the caption only when DS_SETFONT is in the style.
  if (style & DS_SETFONT) {
    Word(bytes, 8);
    bytes += std::string("MS Sans Serif") + '\0';
  }
}

TemplateBuilder& TemplateBuilder::Control(int id, unsigned char classByte, DWORD style, int x, int y, int cx, int cy,
                                          const std::string& text) {
  Word(bytes, x);
  Word(bytes, y);
  Word(bytes, cx);
  Word(bytes, cy);
  Word(bytes, id);
  Dword(bytes, style);
  bytes += static_cast<char>(classByte);
  bytes += text + '\0';
  // A second zero byte, after the text's terminator, closes the control's record.
  bytes += '\0';
  count++;
  return *this;
}

std::string TemplateBuilder::Build() const {
  std::string b = bytes;
  // Offset 4 is the byte just after the four style bytes. It holds only the low 8 bits of count.
  b[4] = static_cast<char>(count);
  return b;
}

std::vector<Recorded>& DialogLog() {
  // There is one log for the whole process. SetUp clears it, so each test sees only its own
  // messages.
  static std::vector<Recorded> log;
  return log;
}

std::vector<int> Commands() {
  std::vector<int> ids;
  for (const Recorded& r : DialogLog()) {
    if (r.message == WM_COMMAND) ids.push_back(LOWORD(r.wParam));
  }
  return ids;
}

BOOL initDialogResult = TRUE;

BOOL RecordingDialogProc(HWND, UINT message, WPARAM wParam, LPARAM lParam) {
  DialogLog().push_back({message, wParam, lParam});
  return message == WM_INITDIALOG ? initDialogResult : FALSE;
}

void DesktopTest::SetUp() {
  platform_test::UseTestDesktop();
  platform_test::SetKeyDown(VK_SHIFT, false);
  DialogLog().clear();
  initDialogResult = TRUE;
}

void DesktopTest::TearDown() { platform_test::SetKeyDown(VK_SHIFT, false); }

HWND DesktopTest::OpenRealDialog() {
  dialog = CreateDialogIndirect(nullptr, RealTemplate().data(), nullptr, RecordingDialogProc);
  EXPECT_NE(dialog, nullptr);
  return dialog;
}

void DesktopTest::Pump() {
  MSG msg;
  while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) {
    // IsDialogMessage keeps what it handles. Only what it refuses is translated, so a WM_CHAR
    // follows its key down, and then dispatched.
    if (!IsDialogMessage(dialog, &msg)) {
      TranslateMessage(&msg);
      DispatchMessage(&msg);
    }
  }
}

void DesktopTest::Key(UINT virtualKey, UINT character, bool alt) {
  desktop::PostKeyPress(desktop::KeyTarget(), virtualKey, character, alt);
  Pump();
}

void DesktopTest::Type(const std::string& utf8) {
  for (size_t at = 0; at < utf8.size();) {
    // The loop has no step of its own: at moves only through NextCharacter.
    uint32_t c = utf8::NextCharacter(utf8, at);
    Key(desktop::VirtualKeyOfCharacter(c), c);
  }
}

void DesktopTest::Click(int id) {
  RECT r;
  ASSERT_TRUE(GetWindowRect(GetDlgItem(dialog, id), &r));
  // Uses the centre of the control's window rectangle, so the point lands inside the control even
  // when its neighbours are close.
  desktop::PostClick(POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2});
  Pump();
}

std::string DesktopTest::Text(int id) {
  char buffer[512];
  // Texts longer than the buffer come back cut short.
  GetDlgItemText(dialog, id, buffer, sizeof buffer);
  return buffer;
}
