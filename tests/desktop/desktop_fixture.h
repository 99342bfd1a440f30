// What the desktop tests share: the real dialog template, a recording
// dialog procedure, and a pump that runs queued messages through the
// dialog manager as the modal loop would.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/test_hooks.h"
#include "platform/winapi.h"
#include "tests/desktop/real_template.h"

// A template made by hand, for shapes the real one does not have.
struct TemplateBuilder {
  std::string bytes;
  int count = 0;
  TemplateBuilder(DWORD style, int x, int y, int cx, int cy, const std::string& caption);
  // classByte 0x80 BUTTON, 0x81 EDIT, 0x82 STATIC.
  TemplateBuilder& Control(int id, unsigned char classByte, DWORD style, int x, int y, int cx, int cy,
                           const std::string& text);
  std::string Build() const;
};

// Every message the dialog procedure received, and what it returns.
struct Recorded {
  UINT message;
  WPARAM wParam;
  LPARAM lParam;
};
std::vector<Recorded>& DialogLog();
// WM_COMMAND IDs the procedure saw, in order.
std::vector<int> Commands();
// The procedure's answer to WM_INITDIALOG.
extern BOOL initDialogResult;
BOOL RecordingDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);

class DesktopTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
  // The real dialog, modeless, with the recording procedure.
  HWND OpenRealDialog();
  // Runs every queued message through IsDialogMessage (or Translate and
  // Dispatch when it is not the dialog's), as the modal loop does.
  void Pump();
  // A key pressed and released on the focused window (or the dialog), as
  // the front-ends post it; character is a Unicode character.
  void Key(UINT virtualKey, UINT character = 0, bool alt = false);
  // Types each character of a UTF-8 text.
  void Type(const std::string& utf8);
  // A left click at the centre of control id, delivered to the window
  // under that point.
  void Click(int id);
  int FocusId() { return GetDlgCtrlID(GetFocus()); }
  std::string Text(int id);

  HWND dialog = nullptr;
};
