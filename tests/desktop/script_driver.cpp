// desktop_driver: a small program on the desktop, for the tests of the
// script front-end. It starts and ends as the stub does (InitTask,
// DialogBoxIndirect, DosExit) and shows the real dialog template, with a
// dialog procedure of its own that stands in for the main dialog:
//   Unzip (1)  a "run" of three steps, each followed by the stub's drain of
//              the queue, which here asks "Abort?" on user input
//   Close (2)  ends the dialog with 5 (the exit code), unless the program
//              was started with "stubborn"
//   Help (104) a question box with three buttons
//   About (112) reports a program start
#include <cstring>
#include <string>

#include "platform/common/host.h"
#include "platform/winapi.h"
#include "tests/desktop/real_template.h"
#include "ui/ui.h"

namespace {

constexpr int STEPS = 3;
bool stubborn = false;

// The stub's own drain, with the driver's question in place of the stub's.
BOOL Drain(HWND dialog) {
  return DrainUntilUserInput(dialog, LoadCursor(nullptr, IDC_WAIT)) &&
         MessageBox(dialog, "Abort?", "Driver", MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2) == IDYES;
}

void Run(HWND dialog) {
  EnableWindow(GetDlgItem(dialog, IDOK), FALSE);
  SetDlgItemText(dialog, 109, "");
  SetCursor(LoadCursor(nullptr, IDC_WAIT));
  bool aborted = false;
  for (int step = 1; step <= STEPS && !aborted; step++) {
    SetDlgItemText(dialog, 109, ("Step " + std::to_string(step)).c_str());
    InvalidateRect(GetDlgItem(dialog, 109), nullptr, FALSE);
    aborted = Drain(dialog);
  }
  SetCursor(LoadCursor(nullptr, IDC_ARROW));
  if (aborted) {
    SetDlgItemText(dialog, 109, "Unzip Aborted");
    EndDialog(dialog, 1);
  } else {
    char folder[261];
    GetDlgItemText(dialog, 106, folder, sizeof folder);
    SetDlgItemText(dialog, 109, (std::string("Done: ") + folder).c_str());
    MessageBox(dialog, "Done", "Driver", MB_OK);
  }
  EnableWindow(GetDlgItem(dialog, IDOK), TRUE);
}

BOOL DriverProc(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
  if (message == WM_INITDIALOG) {
    SetWindowText(dialog, "Driver \"test\" \\ dialog");
    SetDlgItemText(dialog, 101, "Line one\nline two");
    SendDlgItemMessage(dialog, 102, BM_SETCHECK, 1, 0);
    ShowWindow(GetDlgItem(dialog, 111), SW_HIDE);
    EnableWindow(GetDlgItem(dialog, 113), FALSE);
    SendDlgItemMessage(dialog, 106, EM_LIMITTEXT, 20, 0);
    SetDlgItemText(dialog, 106, "C:\\TEMP");
    SetDlgItemText(dialog, 103, "M\xC3\xBCller");
    SetDlgItemText(dialog, 109, "ready");
    return TRUE;
  }
  if (message != WM_COMMAND) return FALSE;
  switch (LOWORD(wParam)) {
    case IDOK:
      Run(dialog);
      return TRUE;
    case IDCANCEL:
      if (!stubborn) EndDialog(dialog, 5);
      return TRUE;
    case 104:
      MessageBox(dialog, "Question?", "Driver", MB_YESNOCANCEL | MB_ICONQUESTION | MB_DEFBUTTON3);
      return TRUE;
    case 112:
      host::NoteProgramStart("prog \"arg\"", 33);
      return TRUE;
    default:
      return FALSE;
  }
}

}  // namespace

int main(int argc, char** argv) {
  stubborn = argc > 1 && std::strcmp(argv[1], "stubborn") == 0;
  TASKINFO task = {};
  if (!InitTask(&task) || !StartDesktop(DESKTOP_USER)) DosExit(255);
  WaitEvent(0);
  if (!InitApp(task.instance)) DosExit(255);
  if (task.stackSize + 256 > 0xFFFF || task.instance == nullptr || task.commandLine == nullptr) DosExit(254);
  DosExit(DialogBoxIndirect(task.instance, RealTemplate().data(), nullptr, DriverProc));
}
