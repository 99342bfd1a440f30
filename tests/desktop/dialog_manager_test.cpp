// The dialog manager on the real dialog: focus and tab order, the default
// push button, Enter and Esc, mnemonics, Space, clicks, check boxes, the
// edit field, enabling and showing; and the modal loop.
#include "platform/common/desktop/desktop.h"
#include "platform/common/desktop/front_end.h"
#include "tests/desktop/desktop_fixture.h"

namespace {

bool IsDefaultLook(HWND dialog, int id) {
  return (desktop::FindWindow(GetDlgItem(dialog, id))->style & BS_TYPEMASK) == BS_DEFPUSHBUTTON;
}

}  // namespace

TEST_F(DesktopTest, FocusStartsOnTheFirstTabStopAndTabWalksTheTemplateOrder) {
  OpenRealDialog();
  ASSERT_FALSE(DialogLog().empty());
  EXPECT_EQ(DialogLog()[0].message, static_cast<UINT>(WM_INITDIALOG));
  EXPECT_EQ(reinterpret_cast<HWND>(DialogLog()[0].wParam), GetDlgItem(dialog, 106));
  EXPECT_EQ(FocusId(), 106);

  std::vector<int> order;
  for (int i = 0; i < 9; i++) {
    Key(VK_TAB);
    order.push_back(FocusId());
  }
  // About (112) sits above Help (104) but comes after it; statics never
  // take the focus.
  EXPECT_EQ(order, (std::vector<int>{102, 111, 1, 113, 2, 104, 112, 106, 102}));

  platform_test::SetKeyDown(VK_SHIFT, true);
  Key(VK_TAB);
  EXPECT_EQ(FocusId(), 106);
  Key(VK_TAB);
  EXPECT_EQ(FocusId(), 112);
  platform_test::SetKeyDown(VK_SHIFT, false);

  // Hidden and disabled controls are passed over.
  ShowWindow(GetDlgItem(dialog, 111), SW_HIDE);
  EnableWindow(GetDlgItem(dialog, 113), FALSE);
  SetFocus(GetDlgItem(dialog, 102));
  Key(VK_TAB);
  EXPECT_EQ(FocusId(), 1);
  Key(VK_TAB);
  EXPECT_EQ(FocusId(), 2);
  EXPECT_TRUE(Commands().empty());
}

TEST_F(DesktopTest, AProcedureThatKeepsTheFocusToItselfGetsNoneGiven) {
  initDialogResult = FALSE;
  OpenRealDialog();
  EXPECT_EQ(GetFocus(), nullptr);
  // With nothing focused, keys go to the dialog and Tab starts at the top.
  Key(VK_TAB);
  EXPECT_EQ(FocusId(), 106);
}

TEST_F(DesktopTest, EnterPressesTheDefaultButtonOrTheFocusedPushButton) {
  OpenRealDialog();
  EXPECT_EQ(SendMessage(dialog, DM_GETDEFID, 0, 0), MAKELONG(1, DC_HASDEFID));
  EXPECT_TRUE(IsDefaultLook(dialog, 1));
  Key(VK_RETURN, '\r');
  EXPECT_EQ(Commands(), (std::vector<int>{1}));

  // A focused push button is the default while it has the focus.
  SetFocus(GetDlgItem(dialog, 113));
  EXPECT_TRUE(IsDefaultLook(dialog, 113));
  EXPECT_FALSE(IsDefaultLook(dialog, 1));
  Key(VK_RETURN, '\r');
  SetFocus(GetDlgItem(dialog, 102));
  EXPECT_TRUE(IsDefaultLook(dialog, 1));
  EXPECT_FALSE(IsDefaultLook(dialog, 113));
  Key(VK_RETURN, '\r');
  EXPECT_EQ(Commands(), (std::vector<int>{1, 113, 1}));

  // What the main dialog does when a run starts: Close becomes the default.
  SendMessage(dialog, DM_SETDEFID, IDCANCEL, 0);
  SendDlgItemMessage(dialog, IDOK, BM_SETSTYLE, BS_PUSHBUTTON, TRUE);
  SendDlgItemMessage(dialog, IDCANCEL, BM_SETSTYLE, BS_DEFPUSHBUTTON, TRUE);
  EXPECT_EQ(LOWORD(SendMessage(dialog, DM_GETDEFID, 0, 0)), IDCANCEL);
  SetFocus(GetDlgItem(dialog, 106));
  EXPECT_TRUE(IsDefaultLook(dialog, 2));
  EXPECT_FALSE(IsDefaultLook(dialog, 1));
  Key(VK_RETURN, '\r');
  EXPECT_EQ(Commands().back(), IDCANCEL);

  // A disabled default button does not act.
  DialogLog().clear();
  EnableWindow(GetDlgItem(dialog, IDCANCEL), FALSE);
  Key(VK_RETURN, '\r');
  EXPECT_TRUE(Commands().empty());
  // Nor does the Enter of a disabled focused button: it has lost the focus.
  SetFocus(GetDlgItem(dialog, 1));
  EnableWindow(GetDlgItem(dialog, 1), FALSE);
  EXPECT_EQ(GetFocus(), nullptr);
  Key(VK_RETURN, '\r');
  EXPECT_TRUE(Commands().empty());
}

TEST_F(DesktopTest, EscapeSendsCancelUnlessCloseIsDisabled) {
  OpenRealDialog();
  Key(VK_ESCAPE, 0x1B);
  EXPECT_EQ(Commands(), (std::vector<int>{IDCANCEL}));
  EnableWindow(GetDlgItem(dialog, IDCANCEL), FALSE);
  Key(VK_ESCAPE, 0x1B);
  EXPECT_EQ(Commands(), (std::vector<int>{IDCANCEL}));
}

TEST_F(DesktopTest, Mnemonics) {
  OpenRealDialog();
  SetDlgItemText(dialog, 106, "C:\\TEMP");
  // A push button is clicked where the focus is.
  Key('U', 'u', true);
  EXPECT_EQ(Commands(), (std::vector<int>{1}));
  EXPECT_EQ(FocusId(), 106);
  // A check box takes the focus and toggles.
  Key('O', 'O', true);
  EXPECT_EQ(Commands(), (std::vector<int>{1, 102}));
  EXPECT_EQ(FocusId(), 102);
  EXPECT_EQ(SendDlgItemMessage(dialog, 102, BM_GETCHECK, 0, 0), 1);
  // A label hands the focus to the field after it, all of it selected.
  Key('F', 'f', true);
  EXPECT_EQ(FocusId(), 106);
  EXPECT_EQ(SendDlgItemMessage(dialog, 106, EM_GETSEL, 0, 0), MAKELONG(0, 7));
  // Without Alt, a letter is typed where the field wants it...
  Key('C', 'c');
  EXPECT_EQ(Text(106), "c");
  // ...and is a mnemonic where the focused control takes no characters.
  SetFocus(GetDlgItem(dialog, 102));
  Key('C', 'c');
  EXPECT_EQ(Commands().back(), IDCANCEL);
  // Disabled controls and SS_NOPREFIX texts have none; "&&" is an ampersand.
  DialogLog().clear();
  EnableWindow(GetDlgItem(dialog, 104), FALSE);
  SetDlgItemText(dialog, 103, "&Xylophone");
  SetDlgItemText(dialog, 113, "R&&D &Q");
  Key('H', 'h', true);
  Key('X', 'x', true);
  Key('D', 'd', true);
  EXPECT_TRUE(Commands().empty());
  Key('Q', 'q', true);
  EXPECT_EQ(Commands(), (std::vector<int>{113}));
  int index = 0;
  EXPECT_EQ(desktop::DisplayText(desktop::FindWindow(GetDlgItem(dialog, 113)), &index), "R&D Q");
  EXPECT_EQ(index, 4);
}

TEST_F(DesktopTest, SpaceClicksOnItsRelease) {
  OpenRealDialog();
  SetFocus(GetDlgItem(dialog, 102));
  Key(VK_SPACE, ' ');
  EXPECT_EQ(SendDlgItemMessage(dialog, 102, BM_GETCHECK, 0, 0), 1);
  SetFocus(GetDlgItem(dialog, 2));
  Key(VK_SPACE, ' ');
  EXPECT_EQ(Commands(), (std::vector<int>{102, IDCANCEL}));
  // A release whose press never reached the button does nothing.
  PostMessage(GetDlgItem(dialog, 2), WM_KEYUP, VK_SPACE, static_cast<LPARAM>(0xC0000001u));
  Pump();
  EXPECT_EQ(Commands().size(), 2u);
}

TEST_F(DesktopTest, ClicksReachTheControlUnderThePoint) {
  OpenRealDialog();
  Click(102);
  Click(102);
  Click(102);
  EXPECT_EQ(SendDlgItemMessage(dialog, 102, BM_GETCHECK, 0, 0), 1);
  Click(1);
  EXPECT_EQ(FocusId(), 1);
  EXPECT_EQ(Commands(), (std::vector<int>{102, 102, 102, 1}));

  // A disabled control and a static text let the click through to the dialog.
  DialogLog().clear();
  EnableWindow(GetDlgItem(dialog, 1), FALSE);
  Click(1);
  Click(105);
  int dialogClicks = 0;
  for (const Recorded& r : DialogLog()) dialogClicks += r.message == WM_LBUTTONDOWN;
  EXPECT_EQ(dialogClicks, 2);
  EXPECT_TRUE(Commands().empty());

  // As in the message drain of a run: the press is taken from the queue and
  // never dispatched, so the release that follows does nothing.
  RECT r;
  GetWindowRect(GetDlgItem(dialog, 2), &r);
  desktop::PostClick(POINT{r.left + 1, r.top + 1});
  MSG msg;
  ASSERT_TRUE(PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE));
  EXPECT_EQ(msg.message, static_cast<UINT>(WM_LBUTTONDOWN));
  EXPECT_EQ(GetParent(msg.hwnd), dialog);
  Pump();
  EXPECT_TRUE(Commands().empty());

  // A release away from the button it was pressed on does not click.
  PostMessage(GetDlgItem(dialog, 2), WM_LBUTTONDOWN, MK_LBUTTON, MAKELONG(3, 3));
  PostMessage(GetDlgItem(dialog, 2), WM_LBUTTONUP, 0, MAKELONG(300, 3));
  Pump();
  EXPECT_TRUE(Commands().empty());
}

TEST_F(DesktopTest, CheckBoxesAndButtonStyles) {
  OpenRealDialog();
  SendDlgItemMessage(dialog, 111, BM_SETCHECK, 1, 0);
  EXPECT_EQ(SendDlgItemMessage(dialog, 111, BM_GETCHECK, 0, 0), 1);
  Click(111);
  EXPECT_EQ(SendDlgItemMessage(dialog, 111, BM_GETCHECK, 0, 0), 0);
  // A push button has no check state.
  SendDlgItemMessage(dialog, 2, BM_SETCHECK, 1, 0);
  EXPECT_EQ(SendDlgItemMessage(dialog, 2, BM_GETCHECK, 0, 0), 0);
  EXPECT_EQ(SendDlgItemMessage(dialog, 2, WM_GETDLGCODE, 0, 0), DLGC_BUTTON | DLGC_UNDEFPUSHBUTTON);
  EXPECT_EQ(SendDlgItemMessage(dialog, 1, WM_GETDLGCODE, 0, 0), DLGC_BUTTON | DLGC_DEFPUSHBUTTON);
}

TEST_F(DesktopTest, TheEditField) {
  OpenRealDialog();
  HWND edit = GetDlgItem(dialog, 106);
  for (char c : std::string("hello")) Key(desktop::VirtualKeyOfCharacter(c), c);
  EXPECT_EQ(Text(106), "hello");
  Key(VK_LEFT);
  Key(VK_LEFT);
  Key(VK_BACK, 0x08);
  Key(VK_DELETE);
  EXPECT_EQ(Text(106), "heo");
  Key(VK_HOME);
  Key('X', 'X');
  Key(VK_END);
  Key(desktop::VirtualKeyOfCharacter('.'), '.');
  EXPECT_EQ(Text(106), "Xheo.");
  // Shift extends the selection; typing replaces it.
  Key(VK_LEFT);
  platform_test::SetKeyDown(VK_SHIFT, true);
  Key(VK_HOME);
  platform_test::SetKeyDown(VK_SHIFT, false);
  EXPECT_EQ(SendMessage(edit, EM_GETSEL, 0, 0), MAKELONG(0, 4));
  Key('Z', 'z');
  EXPECT_EQ(Text(106), "z.");

  // The limit holds for typing, also when a selection is replaced.
  SendMessage(edit, EM_LIMITTEXT, 5, 0);
  for (char c : std::string("abcdefg")) Key(desktop::VirtualKeyOfCharacter(c), c);
  EXPECT_EQ(Text(106), "zabc.");
  SendMessage(edit, EM_SETSEL, 1, 3);
  Key('Q', 'Q');
  EXPECT_EQ(Text(106), "zQc.");
  SendMessage(edit, EM_SETSEL, 0, -1);
  Key(VK_DELETE);
  EXPECT_EQ(Text(106), "");

  // Setting the text puts the caret at the start; a disabled field takes
  // nothing.
  SetWindowText(edit, "abc");
  EXPECT_EQ(SendMessage(edit, EM_GETSEL, 0, 0), MAKELONG(0, 0));
  EnableWindow(edit, FALSE);
  PostMessage(edit, WM_CHAR, 'x', 1);
  Pump();
  EXPECT_EQ(Text(106), "abc");
}

// The field edits characters, never bytes: é is two bytes, 中 three, 😀
// four, and each goes or stays whole; the byte limit never cuts one.
TEST_F(DesktopTest, TheEditFieldWorksInCharacters) {
  OpenRealDialog();
  HWND edit = GetDlgItem(dialog, 106);
  Type("a\xC3\xA9\xE4\xB8\xAD\xF0\x9F\x98\x80");
  EXPECT_EQ(Text(106), "a\xC3\xA9\xE4\xB8\xAD\xF0\x9F\x98\x80");
  Key(VK_LEFT);
  Key(VK_BACK, 0x08);
  EXPECT_EQ(Text(106), "a\xC3\xA9\xF0\x9F\x98\x80");
  Key(VK_HOME);
  Key(VK_RIGHT);
  Key(VK_DELETE);
  EXPECT_EQ(Text(106), "a\xF0\x9F\x98\x80");
  platform_test::SetKeyDown(VK_SHIFT, true);
  Key(VK_RIGHT);
  platform_test::SetKeyDown(VK_SHIFT, false);
  EXPECT_EQ(SendMessage(edit, EM_GETSEL, 0, 0), MAKELONG(1, 5));
  // A selection set inside a character starts at that character.
  SendMessage(edit, EM_SETSEL, 2, 3);
  EXPECT_EQ(SendMessage(edit, EM_GETSEL, 0, 0), MAKELONG(1, 1));
  SetWindowText(edit, "");
  SendMessage(edit, EM_LIMITTEXT, 5, 0);
  Type("ab\xE4\xB8\xAD\xC3\xA9");  // 中 fits in 5 bytes, é after it does not
  EXPECT_EQ(Text(106), "ab\xE4\xB8\xAD");
}

// Wide characters take two cells: the field scrolls by cells.
TEST_F(DesktopTest, WideCharactersTakeTwoCellsOfTheField) {
  OpenRealDialog();
  SendDlgItemMessage(dialog, 106, EM_LIMITTEXT, 260, 0);
  std::string text;
  for (int i = 0; i < 30; i++) text += "\xE4\xB8\xAD";
  Type(text);
  desktop::Window* edit = desktop::FindWindow(GetDlgItem(dialog, 106));
  // 60 cells of text and the caret's own cell in 40: the first 11
  // characters (22 cells) are scrolled away.
  EXPECT_EQ(edit->firstVisible, 11u * 3);
}

TEST_F(DesktopTest, AnEditFieldScrollsOrStopsAtItsWidth) {
  OpenRealDialog();
  SendDlgItemMessage(dialog, 106, EM_LIMITTEXT, 260, 0);
  std::string longText(60, 'a');
  for (char c : longText) Key('A', c);
  EXPECT_EQ(Text(106), longText);
  desktop::Window* edit = desktop::FindWindow(GetDlgItem(dialog, 106));
  // 162 dialog units are 40 cells: the caret after the 60th character is
  // in the last one.
  EXPECT_EQ(desktop::EditVisibleColumns(edit), 40u);
  EXPECT_EQ(edit->firstVisible, 21u);
  Key(VK_HOME);
  EXPECT_EQ(edit->firstVisible, 0u);

  // Without ES_AUTOHSCROLL the field takes what fits.
  std::string bytes = TemplateBuilder(WS_POPUP | WS_VISIBLE, 0, 0, 100, 40, "")
                          .Control(5, 0x81, WS_CHILD | WS_VISIBLE | WS_TABSTOP, 0, 0, 20, 12, "")
                          .Build();
  dialog = CreateDialogIndirect(nullptr, bytes.data(), nullptr, RecordingDialogProc);
  for (char c : std::string("abcdefgh")) Key('A', c);
  EXPECT_EQ(Text(5), "abcde");
}

TEST_F(DesktopTest, EnablingShowingAndTheWindowCalls) {
  OpenRealDialog();
  HWND field = GetDlgItem(dialog, 106);
  EXPECT_EQ(EnableWindow(field, FALSE), FALSE);
  EXPECT_FALSE(IsWindowEnabled(field));
  EXPECT_EQ(GetFocus(), nullptr);
  EXPECT_NE(EnableWindow(field, TRUE), FALSE);
  EXPECT_TRUE(IsWindowEnabled(field));
  EXPECT_EQ(SetFocus(GetDlgItem(dialog, 102)), nullptr);
  EXPECT_EQ(ShowWindow(GetDlgItem(dialog, 102), SW_HIDE), TRUE);
  EXPECT_FALSE(IsWindowVisible(GetDlgItem(dialog, 102)));
  EXPECT_EQ(GetFocus(), nullptr);
  EXPECT_EQ(ShowWindow(GetDlgItem(dialog, 102), SW_SHOW), FALSE);
  EXPECT_TRUE(IsWindowVisible(GetDlgItem(dialog, 102)));
  ShowWindow(dialog, SW_HIDE);
  EXPECT_FALSE(IsWindowVisible(GetDlgItem(dialog, 102)));
  ShowWindow(dialog, SW_SHOW);

  char small[6];
  SetDlgItemText(dialog, 109, "Unzipping readme.txt");
  EXPECT_EQ(GetDlgItemText(dialog, 109, small, sizeof small), 5u);
  EXPECT_STREQ(small, "Unzip");
  SetWindowText(dialog, "Caption");
  char caption[20];
  EXPECT_EQ(GetWindowText(dialog, caption, sizeof caption), 7);
  EXPECT_STREQ(caption, "Caption");
  EXPECT_EQ(GetDlgItemText(dialog, 999, small, sizeof small), 0u);
  EXPECT_STREQ(small, "");
  EXPECT_EQ(SendDlgItemMessage(dialog, 999, BM_GETCHECK, 0, 0), 0);
  EXPECT_EQ(GetDlgCtrlID(field), 106);
  EXPECT_EQ(GetParent(field), dialog);
  EXPECT_EQ(GetParent(dialog), nullptr);

  // A destroyed window's handle stays dead.
  SetFocus(field);
  EXPECT_TRUE(DestroyWindow(dialog));
  EXPECT_EQ(GetFocus(), nullptr);
  EXPECT_FALSE(IsWindowVisible(field));
  EXPECT_FALSE(SetWindowText(field, "x"));
  EXPECT_FALSE(PostMessage(dialog, WM_NULL, 0, 0));
  EXPECT_FALSE(DestroyWindow(dialog));
  EXPECT_EQ(desktop::ActiveDialog(), nullptr);
}

namespace {

// A modal dialog's procedure: Escape is posted as the user's key, and
// IDCANCEL ends the dialog with 7.
BOOL EscapeEndsProc(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
  if (message == WM_INITDIALOG) {
    desktop::PostKeyPress(dialog, VK_ESCAPE, 0x1B, false);
    return TRUE;
  }
  if (message == WM_COMMAND && LOWORD(wParam) == IDCANCEL) {
    EndDialog(dialog, 7);
    return TRUE;
  }
  return FALSE;
}

BOOL EndsAtOnceProc(HWND dialog, UINT message, WPARAM, LPARAM) {
  if (message == WM_INITDIALOG) EndDialog(dialog, 3);
  return FALSE;
}

}  // namespace

TEST_F(DesktopTest, TheModalLoopRunsUntilEndDialog) {
  EXPECT_EQ(DialogBoxIndirect(nullptr, RealTemplate().data(), nullptr, EscapeEndsProc), 7);
  EXPECT_EQ(DialogBoxIndirect(nullptr, RealTemplate().data(), nullptr, EndsAtOnceProc), 3);
  // Both are gone.
  EXPECT_EQ(desktop::ActiveDialog(), nullptr);
  EXPECT_TRUE(desktop::Dialogs().empty());
}

TEST_F(DesktopTest, GetMessageWithNoInputToComeFailsLoudly) {
  OpenRealDialog();
  MSG msg;
  while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) {
  }
  EXPECT_DEATH(GetMessage(&msg, nullptr, 0, 0), "wait forever");
}
