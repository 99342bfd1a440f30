// The unattended front-end: nobody is at the screen. The program was started
// to unzip into a folder given beforehand (--target, KORVEX_FOLDER), to list
// or check its entries, or to show its usage; it drives its dialog itself,
// if it shows one, and gives each message box the answer that loses nothing
// as its default button (base/policy.h). This front-end takes every box's
// default button and writes the box's text to standard error, where whoever
// started the package reads what a user must know: fatal errors, skipped
// entries, the result line.
//
// Asked for (--target without --quiet) and with standard error on a
// terminal, an unzip run shows a progress line there, redrawn in place a
// few times a second: the share of the package read and the status line's
// "Unzipping NAME". It is wiped before any other line and at the end, so
// that what stays on the terminal is what a run without it writes.
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>

// The dialog's control IDs by name (ID_STATUS).
#include "dialog_controls.h"

#include "platform/common/desktop/front_end.h"
#include "platform/common/host.h"
#include "platform/common/utf8.h"
#include "platform/posix/files.h"

namespace desktop {

namespace {

using Clock = std::chrono::steady_clock;
constexpr auto PROGRESS_INTERVAL = std::chrono::milliseconds(100);
// The line is cut to the terminal's width less one column, so that it never
// wraps; without a width, to this.
constexpr int DEFAULT_COLUMNS = 80;

class UnattendedFrontEnd : public FrontEnd {
 public:
  explicit UnattendedFrontEnd(bool progress) : progress_(progress && isatty(STDERR_FILENO)) {}

  // The program closes its dialog itself: one that waits for input has
  // nobody to give it. It gets Escape once; then the task cannot go on.
  void WaitForInput() override {
    HWND dialog = ActiveDialog();
    if (dialog == nullptr || escaped_) DosExit(TASK_FAILED_EXIT_CODE);
    escaped_ = true;
    PostKeyPress(dialog, VK_ESCAPE, 0x1B, false);
  }

  void QueueFoundEmpty() override {
    if (!progress_ || ScreenCursor() != WaitCursor()) return;
    Clock::time_point now = Clock::now();
    if (now - lastProgress_ < PROGRESS_INTERVAL) return;
    lastProgress_ = now;
    DrawProgress();
  }

  int ShowMessageBox(const MessageBoxRequest& box) override {
    WipeProgress();
    // The texts hold names from the package: no control character of
    // theirs reaches the terminal behind standard error.
    std::fprintf(stderr, "%s\n", utf8::Escaped(host::ShownText(box.text)).c_str());
    std::fflush(stderr);
    return box.defaultButton;
  }

  void CursorChanged(HCURSOR cursor) override {
    if (cursor != WaitCursor()) WipeProgress();
  }
  void ReleaseScreen() override { WipeProgress(); }
  void Exit(int) override { WipeProgress(); }

 private:
  void DrawProgress() {
    long long position = 0;
    long long size = 0;
    std::string line;
    if (host::ReadProgressOfOwnFile(&position, &size) && size > 0) {
      char percent[8];
      std::snprintf(percent, sizeof percent, "%3d%% ", static_cast<int>(std::min(position, size) * 100 / size));
      line = percent;
    }
    const Window* status = FindWindow(GetDlgItem(ActiveDialog(), ID_STATUS));
    if (status != nullptr) line += utf8::Escaped(host::ShownText(status->text));
    struct winsize size_ = {};
    int columns = ioctl(STDERR_FILENO, TIOCGWINSZ, &size_) == 0 && size_.ws_col > 0 ? size_.ws_col : DEFAULT_COLUMNS;
    line.resize(utf8::BytesInCells(line, 0, columns - 1));
    // Back to the line's start, the line, the rest of the old one cleared.
    std::fprintf(stderr, "\r%s\x1b[K", line.c_str());
    std::fflush(stderr);
    shown_ = true;
  }

  void WipeProgress() {
    if (!shown_) return;
    shown_ = false;
    std::fputs("\r\x1b[K", stderr);
    std::fflush(stderr);
  }

  bool escaped_ = false;
  const bool progress_;
  bool shown_ = false;
  Clock::time_point lastProgress_{};
};

}  // namespace

std::unique_ptr<FrontEnd> StartUnattendedFrontEnd(bool progress) {
  return std::make_unique<UnattendedFrontEnd>(progress);
}

}  // namespace desktop
