// The unattended front-end: a package run with KORVEX_FOLDER unzips into
// that folder as the dialog would with the folder typed and Unzip pressed,
// with nobody to answer and nothing to see but what a user must know.
//
// The overwrite box is ticked exactly when KORVEX_OVERWRITE=1. The prompts
// get the answers that lose nothing: an existing file is kept (No), an
// entry with an unsafe name or a program in use is skipped (OK), and each is
// written to standard error; so are the fatal errors and the result line.
// The intro text is not shown. When the run is over the dialog is closed,
// and the after-unzip command runs as it would after the dialog.
#include <cstdio>
#include <string>

#include "platform/common/desktop/front_end.h"
#include "platform/common/host.h"
#include "platform/common/utf8.h"

namespace desktop {

namespace {

constexpr int FOLDER_CONTROL = 106;
constexpr int OVERWRITE_CONTROL = 102;

class UnattendedFrontEnd : public FrontEnd {
 public:
  UnattendedFrontEnd(std::string folder, bool overwrite) : folder_(std::move(folder)), overwrite_(overwrite) {}

  void WaitForInput() override {
    HWND dialog = ActiveDialog();
    if (dialog == nullptr) DosExit(1);
    switch (step_++) {
      case 0: {
        // The folder is never cut to fit the field: a cut one names another.
        const Window* field = FindWindow(GetDlgItem(dialog, FOLDER_CONTROL));
        if (field != nullptr && folder_.size() > field->limit) {
          std::fprintf(stderr, "Korvex Self-Extractor: KORVEX_FOLDER is longer than the %zu bytes a folder may have\n",
                       field->limit);
          std::fflush(stderr);
          DosExit(255);
        }
        SetDlgItemText(dialog, FOLDER_CONTROL, folder_.c_str());
        SendDlgItemMessage(dialog, OVERWRITE_CONTROL, BM_SETCHECK, overwrite_ ? 1 : 0, 0);
        RECT r;
        GetWindowRect(GetDlgItem(dialog, IDOK), &r);
        PostClick(POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2});
        return;
      }
      case 1:
        // The run is over and the dialog still up: it closes.
        PostKeyPress(dialog, VK_ESCAPE, 0x1B, false);
        return;
      default:
        DosExit(1);
    }
  }

  int ShowMessageBox(const MessageBoxRequest& box) override {
    // The intro text: the only plain box before the dialog.
    if (FindWindow(box.owner) == nullptr && (box.style & MB_ICONMASK) == 0) return box.defaultButton;
    bool has[8] = {};
    for (int b : box.buttons) {
      if (b > 0 && b < 8) has[b] = true;
    }
    int answer = has[IDNO] ? IDNO : has[IDOK] ? IDOK : box.defaultButton;
    // The texts hold names from the package: no control character of
    // theirs reaches the terminal behind standard error.
    std::string text = utf8::Escaped(host::ShownText(box.text));
    if (has[IDYES]) text += answer == IDNO ? " No: kept (KORVEX_OVERWRITE=1 replaces files)" : "";
    std::fprintf(stderr, "%s\n", text.c_str());
    std::fflush(stderr);
    return answer;
  }

 private:
  std::string folder_;
  bool overwrite_;
  int step_ = 0;
};

}  // namespace

std::unique_ptr<FrontEnd> StartUnattendedFrontEnd(const std::string& folder, bool overwrite) {
  return std::make_unique<UnattendedFrontEnd>(folder, overwrite);
}

}  // namespace desktop
