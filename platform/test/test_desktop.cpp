// The test front-end: the desktop driven in-process by tests
// (platform/test_hooks.h). It has no input of its own: message boxes are
// answered from a list, and user input arrives only as the test arranged it,
// posted when PeekMessage finds the queue empty.
#include <cstdio>
#include <cstdlib>
#include <deque>

#include "platform/common/desktop/desktop.h"
#include "platform/common/desktop/front_end.h"
#include "platform/common/host.h"
#include "platform/test_hooks.h"

namespace desktop {

namespace {

// A message held back until the count of empty peeks reaches exactly atEmptyPeek, an absolute
// count rather than one relative to when it was scheduled.
struct Scheduled {
  int atEmptyPeek;
  MSG msg;
};

struct TestState {
  std::deque<int> answers;
  std::vector<platform_test::BoxRecord> boxes;
  std::vector<Scheduled> scheduled;
  int emptyPeeks = 0;
};

// Shared by the front-end and the platform_test calls below; UseTestDesktop replaces it whole.
TestState testState;

[[noreturn]] void TestBug(const std::string& what) {
  std::fprintf(stderr, "test desktop: %s\n", what.c_str());
  std::fflush(stderr);
  std::abort();
}

class TestFrontEnd : public FrontEnd {
 public:
  void WaitForInput() override {
    TestBug("GetMessage would wait forever: the queue is empty and no user input can come");
  }

  // Each empty peek raises the count and posts every scheduled message due at that count, several
  // if they share it; erase returns the next element, so none is skipped.
  void QueueFoundEmpty() override {
    int peek = ++testState.emptyPeeks;
    auto& list = testState.scheduled;
    for (auto it = list.begin(); it != list.end();) {
      if (it->atEmptyPeek == peek) {
        PostInput(it->msg);
        it = list.erase(it);
      } else {
        ++it;
      }
    }
  }

  // A queued answer must be one of the box's buttons or the test aborts; with none queued the
  // default button answers. Each box is recorded with its answer.
  int ShowMessageBox(const MessageBoxRequest& box) override {
    int answer = box.defaultButton;
    if (!testState.answers.empty()) {
      answer = testState.answers.front();
      testState.answers.pop_front();
      bool fits = false;
      for (int b : box.buttons) fits = fits || b == answer;
      if (!fits) TestBug("answer " + std::string(ButtonName(answer)) + " does not fit the box \"" + box.text + "\"");
    }
    testState.boxes.push_back({box.owner, box.title, box.text, box.style, answer});
    return answer;
  }
};

}  // namespace

std::unique_ptr<FrontEnd> MakeTestFrontEnd() { return std::make_unique<TestFrontEnd>(); }

}  // namespace desktop

namespace platform_test {

void UseTestDesktop() {
  desktop::ResetWindows();
  desktop::ResetQueue();
  desktop::ResetCursor();
  // The state is cleared before the new front-end is installed, so it starts with no scheduled
  // input or answers.
  desktop::testState = desktop::TestState();
  desktop::ResetTask(desktop::MakeTestFrontEnd());
}

void AnswerBoxes(const std::vector<int>& answers) {
  desktop::testState.answers.assign(answers.begin(), answers.end());
}

std::vector<BoxRecord>& Boxes() { return desktop::testState.boxes; }

void PostAtEmptyPeek(int n, HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  // The count is stored absolute: with 3 empty peeks so far and n = 1, the message posts at the
  // fourth.
  desktop::testState.scheduled.push_back(
      {desktop::testState.emptyPeeks + n, MSG{window, message, wParam, lParam, 0, {0, 0}}});
}

int EmptyPeeks() { return desktop::testState.emptyPeeks; }

HCURSOR CurrentCursor() { return desktop::ScreenCursor(); }

}  // namespace platform_test
