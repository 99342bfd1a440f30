// Aborting a run from the queue drain: user input aimed at the dialog asks
// "Abort unzip operation?" after a write, also from inside the decoder.
#include <cstdlib>
#include <filesystem>
#include <sys/stat.h>

#include "base/abort.h"
#include "base/messages.h"
#include "base/policy.h"
#include "base/state.h"
#include "tests/engine/engine_fixture.h"

using support::ZipEntry;

namespace {

int commandsSeen = 0;

BOOL CountingDialogProc(HWND, UINT message, WPARAM, LPARAM) {
  if (message == WM_COMMAND) commandsSeen++;
  return message == WM_INITDIALOG;
}

}  // namespace

class AbortTest : public EngineTest {
 protected:
  // Starts on a package of one large deflated entry (its drains come from
  // inside the decoder) after a small stored one, with the dialog up.
  void StartWithDialog() {
    big = support::TextLike(400000, 7);
    ASSERT_TRUE(Start(MakePackage({{.name = "small", .data = "s", .method = 0}, {.name = "big.txt", .data = big}})));
    dialog = CreateDialogIndirect(nullptr, MessageText(MSG_DIALOG_TEMPLATE), nullptr, CountingDialogProc);
    ASSERT_NE(dialog, nullptr);
    state.dialogWindow = dialog;
    commandsSeen = 0;
  }
  void TearDown() override {
    if (dialog) DestroyWindow(dialog);
    EngineTest::TearDown();
  }
  LPARAM Point() { return MAKELONG(5, 5); }

  std::string big;
  HWND dialog = nullptr;
};

TEST_F(AbortTest, YesAbortsInsideTheDecoderAndLeavesThePartialFile) {
  StartWithDialog();
  // The third empty drain falls inside the deflated entry.
  platform_test::PostAtEmptyPeek(3, GetDlgItem(dialog, IDCANCEL), WM_LBUTTONDOWN, 1, Point());
  platform_test::AnswerBoxes({IDYES});
  EXPECT_EQ(Unzip(out), ABORT_FAILED);
  EXPECT_EQ(state.outputFile, 0);
  ASSERT_EQ(platform_test::Boxes().size(), 1u);
  const platform_test::BoxRecord& box = platform_test::Boxes()[0];
  EXPECT_EQ(box.text, "Abort unzip operation?");
  EXPECT_EQ(box.owner, dialog);
  EXPECT_EQ(box.style, UINT{MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2});
  std::string left = support::ReadFile(out + "/big.txt");
  EXPECT_GT(left.size(), 0u);
  EXPECT_LT(left.size(), big.size());
  EXPECT_EQ(left, big.substr(0, left.size()));
  // The clicked button never acted.
  EXPECT_EQ(commandsSeen, 0);
  EXPECT_EQ(platform_test::CurrentCursor(), state.arrowCursor);
  // The user stopped the run: not a failure.
  EXPECT_EQ(ExitStatus(), EXIT_STOPPED);
}

// Decoding ahead on a second thread, an abort asked for at any drain leaves
// what it leaves on one thread: every write up to that drain, none after.
TEST_F(AbortTest, AnAbortLeavesWhatItLeavesOnOneThread) {
  const char* asked = std::getenv("KORVEX_TEST_THREADS");
  const std::string before = asked ? asked : "";
  for (int drain : {3, 60, 150}) {
    std::string left[2];
    for (int second = 0; second < 2; second++) {
      setenv("KORVEX_TEST_THREADS", second ? "all" : "none", 1);
      StartWithDialog();
      platform_test::PostAtEmptyPeek(drain, GetDlgItem(dialog, IDCANCEL), WM_LBUTTONDOWN, 1, Point());
      platform_test::AnswerBoxes({IDYES});
      EXPECT_EQ(Unzip(out), ABORT_FAILED);
      left[second] = support::ReadFile(out + "/big.txt");
      DestroyWindow(dialog);
      dialog = nullptr;
      TearDown();
      SetUp();
      std::filesystem::remove_all(out);
    }
    EXPECT_GT(left[0].size(), 0u) << drain;
    EXPECT_EQ(left[1].size(), left[0].size()) << drain;
    EXPECT_EQ(left[1], big.substr(0, left[1].size())) << drain;
  }
  if (asked) setenv("KORVEX_TEST_THREADS", before.c_str(), 1); else unsetenv("KORVEX_TEST_THREADS");
}

TEST_F(AbortTest, NoLetsTheRunGoOnAndAsksAgainForTheNextAction) {
  StartWithDialog();
  // Two actions queued before one drain: the first asks, the second waits
  // for the next drain and asks again.
  PostMessage(dialog, WM_NCLBUTTONDOWN, 2, Point());
  PostMessage(GetDlgItem(dialog, 106), WM_KEYDOWN, 'A', 1);
  platform_test::AnswerBoxes({IDNO, IDNO});
  EXPECT_EQ(Unzip(out), 0);
  EXPECT_EQ(support::ReadFile(out + "/big.txt"), big);
  EXPECT_EQ(BoxTexts(), (std::vector<std::string>{"Abort unzip operation?", "Abort unzip operation?"}));
  EXPECT_EQ(commandsSeen, 0);
}

TEST_F(AbortTest, MessagesThatAreNotUserActionsAskNothing) {
  StartWithDialog();
  HWND button = GetDlgItem(dialog, IDCANCEL);
  PostMessage(button, WM_MOUSEMOVE, 0, Point());
  PostMessage(button, WM_LBUTTONUP, 0, Point());  // a release is passed on
  PostMessage(button, WM_RBUTTONDOWN, 0, Point());
  PostMessage(GetDlgItem(dialog, 106), WM_CHAR, 'a', 1);  // a character without its transition bit: dropped
  EXPECT_EQ(Unzip(out), 0);
  EXPECT_TRUE(platform_test::Boxes().empty());
  char text[16] = "";
  GetWindowText(GetDlgItem(dialog, 106), text, sizeof text);
  EXPECT_STREQ(text, "");
}

TEST_F(AbortTest, InputForAnotherWindowIsDropped) {
  StartWithDialog();
  HWND other = CreateDialogIndirect(nullptr, MessageText(MSG_DIALOG_TEMPLATE), nullptr, CountingDialogProc);
  PostMessage(GetDlgItem(other, IDOK), WM_LBUTTONDOWN, 1, Point());
  EXPECT_EQ(Unzip(out), 0);
  EXPECT_TRUE(platform_test::Boxes().empty());
  DestroyWindow(other);
}

TEST_F(AbortTest, ARunOfEmptyEntriesNeverDrainsTheQueue) {
  ASSERT_TRUE(Start(MakePackage({{.name = "e1", .data = "", .compressed = std::string()},
                                 {.name = "e2", .data = "", .method = 0}})));
  int before = platform_test::EmptyPeeks();
  EXPECT_EQ(Unzip(out), 0);
  EXPECT_EQ(platform_test::EmptyPeeks(), before);
}
