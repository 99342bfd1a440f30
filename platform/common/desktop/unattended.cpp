// The unattended front-end: nobody is at the screen. The program was started
// to unzip into a folder given beforehand (KORVEX_FOLDER), which the host
// hands it as the words of its run; the program drives its dialog itself and
// gives each message box the answer that loses nothing as its default
// button (base/policy.h). This front-end takes every box's default button
// and writes the box's text to standard error, where whoever started the
// package reads what a user must know: fatal errors, skipped entries, the
// result line.
#include <cstdio>
#include <string>

#include "platform/common/desktop/front_end.h"
#include "platform/common/host.h"
#include "platform/common/utf8.h"

namespace desktop {

namespace {

class UnattendedFrontEnd : public FrontEnd {
 public:
  // The program closes its dialog itself: one that waits for input has
  // nobody to give it. It gets Escape once; then the task cannot go on.
  void WaitForInput() override {
    HWND dialog = ActiveDialog();
    if (dialog == nullptr || escaped_) DosExit(TASK_FAILED_EXIT_CODE);
    escaped_ = true;
    PostKeyPress(dialog, VK_ESCAPE, 0x1B, false);
  }

  void FailureReason(const std::string& why) override {
    std::fprintf(stderr, "%s\n", utf8::Escaped(why).c_str());
    std::fflush(stderr);
  }

  int ShowMessageBox(const MessageBoxRequest& box) override {
    // The texts hold names from the package: no control character of
    // theirs reaches the terminal behind standard error.
    std::fprintf(stderr, "%s\n", utf8::Escaped(host::ShownText(box.text)).c_str());
    std::fflush(stderr);
    return box.defaultButton;
  }

 private:
  bool escaped_ = false;
};

}  // namespace

std::unique_ptr<FrontEnd> StartUnattendedFrontEnd() { return std::make_unique<UnattendedFrontEnd>(); }

}  // namespace desktop
