// The message queue, translating and dispatching, message boxes and
// cursors, driven through the test front-end.
#include "platform/common/desktop/front_end.h"
#include "tests/desktop/desktop_fixture.h"

namespace {

// With PM_NOREMOVE the message stays queued. On an empty queue the expectation fails and a zeroed
// MSG is returned.
MSG Next(UINT remove = PM_REMOVE) {
  MSG msg = {};
  EXPECT_TRUE(PeekMessage(&msg, nullptr, 0, 0, remove));
  return msg;
}

// Takes the paint messages of a fresh dialog out of the way.
void DropPaints() {
  // The range filter takes only WM_PAINT, so posted messages stay queued in order.
  MSG msg;
  while (PeekMessage(&msg, nullptr, WM_PAINT, WM_PAINT, PM_REMOVE)) {
  }
}

}  // namespace

TEST_F(DesktopTest, PostedMessagesComeInOrderAndPeekingCanLeaveThem) {
  OpenRealDialog();
  DropPaints();
  HWND field = GetDlgItem(dialog, 106);
  // The first message goes to the dialog, the second to one of its controls, and the third to no
  // window at all.
  PostMessage(dialog, WM_USER + 1, 1, 10);
  PostMessage(field, WM_USER + 2, 2, 20);
  PostMessage(nullptr, WM_USER + 3, 3, 30);
  // Peeking without removal shows the same message that Next then takes.
  EXPECT_EQ(Next(PM_NOREMOVE).message, static_cast<UINT>(WM_USER + 1));
  MSG m = Next();
  EXPECT_EQ(m.hwnd, dialog);
  EXPECT_EQ(m.wParam, 1u);
  EXPECT_EQ(m.lParam, 10);
  // Filters by window (its controls included) and by message range.
  MSG filtered;
  // Nothing is queued for control 1. The field's message belongs to 106, so this window filter
  // matches nothing.
  EXPECT_FALSE(PeekMessage(&filtered, GetDlgItem(dialog, 1), 0, 0, PM_NOREMOVE));
  // The range filter reaches past the field's message to the window-less one behind it.
  ASSERT_TRUE(PeekMessage(&filtered, nullptr, WM_USER + 3, WM_USER + 3, PM_REMOVE));
  EXPECT_EQ(filtered.wParam, 3u);
  // A filter on the dialog also matches its child, the field.
  ASSERT_TRUE(PeekMessage(&filtered, dialog, 0, 0, PM_REMOVE));
  EXPECT_EQ(filtered.hwnd, field);
  EXPECT_FALSE(PeekMessage(&filtered, nullptr, 0, 0, PM_REMOVE));
  // Dispatching to a window that is gone does nothing.
  m.hwnd = reinterpret_cast<HWND>(0x12345);
  EXPECT_EQ(DispatchMessage(&m), 0);
}

TEST_F(DesktopTest, TranslateGivesTheCharacterBeforeLaterInput) {
  OpenRealDialog();
  DropPaints();
  HWND field = GetDlgItem(dialog, 106);
  // Each call queues a key down and a key up. The second passes alt, so its pair arrives as system
  // keys.
  desktop::PostKeyPress(field, 'A', 'a', false);
  desktop::PostKeyPress(field, 'B', 'b', true);
  MSG down = Next();
  EXPECT_EQ(down.message, static_cast<UINT>(WM_KEYDOWN));
  // Bit 31 of lParam is clear on a press and set on a release.
  EXPECT_EQ(down.lParam & static_cast<LPARAM>(0x80000000u), 0);
  // The WM_CHAR is placed ahead of the key up that was already queued.
  EXPECT_TRUE(TranslateMessage(&down));
  MSG character = Next();
  EXPECT_EQ(character.message, static_cast<UINT>(WM_CHAR));
  EXPECT_EQ(character.wParam, static_cast<WPARAM>('a'));
  EXPECT_EQ(character.lParam, down.lParam);
  MSG up = Next();
  EXPECT_EQ(up.message, static_cast<UINT>(WM_KEYUP));
  EXPECT_NE(up.lParam & static_cast<LPARAM>(0x80000000u), 0);
  EXPECT_FALSE(TranslateMessage(&up));
  MSG sysDown = Next();
  EXPECT_EQ(sysDown.message, static_cast<UINT>(WM_SYSKEYDOWN));
  // Bit 29 marks a key pressed with Alt held.
  EXPECT_NE(sysDown.lParam & 0x20000000, 0);
  TranslateMessage(&sysDown);
  EXPECT_EQ(Next().message, static_cast<UINT>(WM_SYSCHAR));
  EXPECT_EQ(Next().message, static_cast<UINT>(WM_SYSKEYUP));
  // A key without a character gives none.
  desktop::PostKeyPress(field, VK_DELETE, 0, false);
  MSG del = Next();
  EXPECT_FALSE(TranslateMessage(&del));
  EXPECT_EQ(Next().message, static_cast<UINT>(WM_KEYUP));
}

TEST_F(DesktopTest, PaintingIsCoalescedAndComesAfterPostedMessages) {
  OpenRealDialog();
  DropPaints();
  HWND status = GetDlgItem(dialog, 109);
  SetWindowText(status, "one");
  // Two invalidations of one window give a single WM_PAINT, and it comes only after the posted
  // WM_USER.
  InvalidateRect(status, nullptr, FALSE);
  InvalidateRect(status, nullptr, FALSE);
  PostMessage(dialog, WM_USER, 0, 0);
  EXPECT_EQ(Next().message, static_cast<UINT>(WM_USER));
  MSG paint = Next();
  EXPECT_EQ(paint.message, static_cast<UINT>(WM_PAINT));
  EXPECT_EQ(paint.hwnd, status);
  DispatchMessage(&paint);
  MSG none;
  EXPECT_FALSE(PeekMessage(&none, nullptr, 0, 0, PM_REMOVE));
  // UpdateWindow paints at once, leaving nothing queued.
  InvalidateRect(status, nullptr, FALSE);
  // UpdateWindow on the dialog also paints the invalid child at once.
  UpdateWindow(dialog);
  EXPECT_FALSE(PeekMessage(&none, nullptr, 0, 0, PM_REMOVE));
  // A hidden window is not painted.
  ShowWindow(status, SW_HIDE);
  DropPaints();
  // Invalidating a hidden window queues no paint.
  InvalidateRect(status, nullptr, FALSE);
  EXPECT_FALSE(PeekMessage(&none, nullptr, 0, 0, PM_REMOVE));
}

TEST_F(DesktopTest, InputArrivesAtTheEmptyPeekItWasPlannedFor) {
  OpenRealDialog();
  DropPaints();
  int before = platform_test::EmptyPeeks();
  // Both messages are planned for the second empty peek. Peek 1 finds nothing; peek 2 is empty too
  // and delivers both; peeks 3 and 4 return them in posting order; peek 5 is empty. That gives 3
  // empty peeks.
  platform_test::PostAtEmptyPeek(2, dialog, WM_LBUTTONDOWN, MK_LBUTTON, 0);
  platform_test::PostAtEmptyPeek(2, dialog, WM_KEYDOWN, VK_SPACE, 1);
  MSG msg;
  EXPECT_FALSE(PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE));
  ASSERT_TRUE(PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE));
  EXPECT_EQ(msg.message, static_cast<UINT>(WM_LBUTTONDOWN));
  ASSERT_TRUE(PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE));
  EXPECT_EQ(msg.message, static_cast<UINT>(WM_KEYDOWN));
  EXPECT_FALSE(PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE));
  EXPECT_EQ(platform_test::EmptyPeeks() - before, 3);
  // Resetting the desktop also sets the empty-peek count back to 0.
  platform_test::UseTestDesktop();
  EXPECT_EQ(platform_test::EmptyPeeks(), 0);
}

TEST_F(DesktopTest, MessageBoxesTakeTheirDefaultButtonOrTheAnswerGiven) {
  struct Case {
    UINT style;
    int answer;
  };
  // With no answers queued, a box returns its default button. MB_DEFBUTTON3 on two buttons, or
  // MB_DEFBUTTON2 on one, falls back to the first.
  const Case defaults[] = {
      {MB_OK | MB_ICONSTOP, IDOK},
      {MB_OKCANCEL | MB_DEFBUTTON2, IDCANCEL},
      {MB_YESNOCANCEL, IDYES},
      {MB_YESNOCANCEL | MB_DEFBUTTON3, IDCANCEL},
      {MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2, IDNO},
      // A default past the last button falls back to the first.
      {MB_YESNO | MB_DEFBUTTON3, IDYES},
      {MB_OK | MB_DEFBUTTON2, IDOK},
  };
  for (const Case& c : defaults) {
    SCOPED_TRACE(c.style);
    EXPECT_EQ(MessageBox(nullptr, "text", "title", c.style), c.answer);
  }

  OpenRealDialog();
  DropPaints();
  // Shows later that showing boxes leaves the queue untouched.
  PostMessage(dialog, WM_USER, 0, 0);
  platform_test::Boxes().clear();
  // Answers are used one per box, in order. The third box finds none left and returns its default,
  // IDNO.
  platform_test::AnswerBoxes({IDYES, IDCANCEL});
  EXPECT_EQ(MessageBox(dialog, "Abort unzip operation?", "Korvex Self-Extractor", MB_YESNO | MB_DEFBUTTON2), IDYES);
  EXPECT_EQ(MessageBox(dialog, "File x exists", "T", MB_YESNOCANCEL), IDCANCEL);
  EXPECT_EQ(MessageBox(nullptr, "no answer left", "T", MB_YESNO | MB_DEFBUTTON2), IDNO);
  ASSERT_EQ(platform_test::Boxes().size(), 3u);
  const platform_test::BoxRecord& first = platform_test::Boxes()[0];
  EXPECT_EQ(first.owner, dialog);
  EXPECT_EQ(first.title, "Korvex Self-Extractor");
  EXPECT_EQ(first.text, "Abort unzip operation?");
  EXPECT_EQ(first.style, static_cast<UINT>(MB_YESNO | MB_DEFBUTTON2));
  EXPECT_EQ(first.answer, IDYES);
  EXPECT_EQ(platform_test::Boxes()[2].owner, nullptr);
  // The queue is as the boxes found it.
  EXPECT_EQ(Next().message, static_cast<UINT>(WM_USER));

  platform_test::AnswerBoxes({IDYES});
  // IDYES is not among MB_OK's buttons, so the box ends the process.
  EXPECT_DEATH(MessageBox(nullptr, "ok only", "T", MB_OK), "does not fit");
}

TEST_F(DesktopTest, CursorsAndKeyState) {
  HCURSOR wait = LoadCursor(nullptr, IDC_WAIT);
  HCURSOR arrow = LoadCursor(nullptr, IDC_ARROW);
  EXPECT_NE(wait, nullptr);
  EXPECT_NE(arrow, nullptr);
  EXPECT_NE(wait, arrow);
  // Loading the same cursor again returns the same handle.
  EXPECT_EQ(LoadCursor(nullptr, IDC_WAIT), wait);
  EXPECT_EQ(platform_test::CurrentCursor(), arrow);
  // SetCursor returns the previous cursor, and the desktop starts with the arrow.
  EXPECT_EQ(SetCursor(wait), arrow);
  EXPECT_EQ(SetCursor(wait), wait);
  EXPECT_EQ(platform_test::CurrentCursor(), wait);
  EXPECT_EQ(SetCursor(arrow), wait);

  // An arrow is what the windows here ask for when the mouse is over them.
  OpenRealDialog();
  SetCursor(wait);
  // The field answers WM_SETCURSOR by setting the arrow over a wait cursor.
  SendMessage(GetDlgItem(dialog, 106), WM_SETCURSOR, 0, 0);
  EXPECT_EQ(platform_test::CurrentCursor(), arrow);

  // GetKeyState is negative while the key is down and non-negative otherwise.
  EXPECT_GE(GetKeyState(VK_SHIFT), 0);
  platform_test::SetKeyDown(VK_SHIFT, true);
  EXPECT_LT(GetKeyState(VK_SHIFT), 0);
  platform_test::SetKeyDown(VK_SHIFT, false);
  EXPECT_GE(GetKeyState(VK_SHIFT), 0);
}
