// The main dialog: what the package is, where to unzip, whether to
// overwrite without asking, and the command to run afterwards. Its Unzip
// command performs one unzip run and reports the result.
#include <cstring>

// The controls of the dialog template by name (ID_FOLDER ...), generated
// from package/dialog.txt.
#include "dialog_controls.h"

#include "base/abort.h"
#include "base/messages.h"
#include "base/state.h"
#include "ui/ui.h"
#include "unzip/unzip.h"

namespace {

constexpr int TEXT_SIZE = 300;
constexpr int UNZIPPING_SIZE = 290;
// The folder field takes the longest path the file calls do.
constexpr int FOLDER_LIMIT = MAX_PATH_LENGTH;
// The Windows folder leaves room for the "\TEMP" after it.
constexpr UINT WINDOWS_FOLDER_SIZE = 251;
// A command this long or shorter fits in the check box's label.
constexpr size_t LABEL_COMMAND_LIMIT = 10;
constexpr size_t TEMP_PREFIX_LENGTH = 5;  // "TEMP="

void CentreOnScreen(HWND window) {
  RECT rect;
  GetWindowRect(window, &rect);
  // Signed 16-bit arithmetic, halves rounded toward zero.
  int x = static_cast<int16_t>(GetSystemMetrics(SM_CXSCREEN) - (rect.right - rect.left)) / 2;
  int y = static_cast<int16_t>(GetSystemMetrics(SM_CYSCREEN) - (rect.bottom - rect.top)) / 2;
  SetWindowPos(window, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOACTIVATE);
}

// The folder offered: the settings' own, else TEMP from the environment,
// else the Windows folder's TEMP.
void ChooseDefaultFolder(HWND window) {
  if (state.unzipFolder[0]) {
    OemToAnsi(state.unzipFolder, state.unzipFolder);
  } else {
    const char* variable = MessageText(MSG_TEMP_VARIABLE);
    for (const char* s = GetDOSEnvironment(); s && *s; s += std::strlen(s) + 1) {
      // Case matters: "temp=" is another variable.
      if (std::strncmp(s, variable, TEMP_PREFIX_LENGTH) != 0) continue;
      const char* value = s + TEMP_PREFIX_LENGTH;
      // A value too long for the folder is passed over rather than cut
      // into another folder.
      if (std::strlen(value) < UNZIP_FOLDER_SIZE) {
        // The environment is in the OEM character set, the field ANSI.
        OemToAnsi(value, state.unzipFolder);
      }
      break;
    }
    if (!state.unzipFolder[0]) {
      GetWindowsDirectory(state.unzipFolder, WINDOWS_FOLDER_SIZE);
      std::strcat(state.unzipFolder, MessageText(MSG_TEMP_SUFFIX));
    }
  }
  SetDlgItemText(window, ID_FOLDER, state.unzipFolder);
}

// The run-after check box: ticked, with the command in its label when it is
// short and in the line below when it is not; hidden without a command.
void OfferAfterCommand(HWND window) {
  if (!state.afterCommand[0]) {
    ShowWindow(GetDlgItem(window, ID_RUN_AFTER), SW_HIDE);
    return;
  }
  OemToAnsi(state.afterCommand, state.afterCommand);
  SendDlgItemMessage(window, ID_RUN_AFTER, BM_SETCHECK, 1, 0);
  std::strcpy(state.runLabel, MessageText(MSG_RUN_LABEL));
  if (std::strlen(state.afterCommand) <= LABEL_COMMAND_LIMIT) {
    std::strcat(state.runLabel, state.afterCommand);
  } else {
    SetDlgItemText(window, ID_LONG_COMMAND, state.afterCommand);
  }
  SetDlgItemText(window, ID_RUN_AFTER, state.runLabel);
}

void InitDialog(HWND window) {
  CentreOnScreen(window);
  SendDlgItemMessage(window, ID_OVERWRITE, BM_SETCHECK, state.overwriteAll, 0);
  char text[TEXT_SIZE];
  const char* packageName = FileNamePart(state.selfPath);
  wnsprintf(text, TEXT_SIZE, MessageText(MSG_PROMPT), packageName);
  SetDlgItemText(window, ID_PROMPT, text);
  wnsprintf(text, TEXT_SIZE, "%s [%s]", TITLE, packageName);
  SetWindowText(window, text);
  SendDlgItemMessage(window, ID_FOLDER, EM_LIMITTEXT, FOLDER_LIMIT, 0);
  ChooseDefaultFolder(window);
  state.dialogWindow = window;
  OfferAfterCommand(window);
  // Unattended, the dialog takes the folder given as if typed, ticks the
  // overwrite box as asked and presses Unzip itself once it runs.
  // With a user there, --overwrite ticks the box too; --no-run unticks the
  // run-after box either way.
  if (state.policy.unattended) {
    SetDlgItemText(window, ID_FOLDER, state.policy.folder);
    SendDlgItemMessage(window, ID_OVERWRITE, BM_SETCHECK, state.policy.overwrite, 0);
    PostMessage(window, WM_COMMAND, IDOK, 0);
  } else if (state.policy.overwrite) {
    SendDlgItemMessage(window, ID_OVERWRITE, BM_SETCHECK, 1, 0);
  }
  if (state.policy.noRun) SendDlgItemMessage(window, ID_RUN_AFTER, BM_SETCHECK, 0, 0);
}

// Makes folder (OEM) the current folder: 0 on success, 3 on failure.
int ChangeToFolder(char* folder) {
  size_t length = std::strlen(folder);
  bool trimmed = length > 0 && folder[length - 1] == '\\';
  if (trimmed) folder[length - 1] = '\0';
  DosSelectDisk((folder[0] & 0xDF) - 'A');
  int result = DosChangeDir(folder) != 0 ? 3 : 0;
  if (trimmed) folder[length - 1] = '\\';
  return result;
}

void Unzip(HWND window) {
  // From the first press on, Enter means Close: a second run is never
  // started by accident.
  SendMessage(window, DM_SETDEFID, IDCANCEL, 0);
  SendDlgItemMessage(window, IDOK, BM_SETSTYLE, BS_PUSHBUTTON, TRUE);
  SendDlgItemMessage(window, IDCANCEL, BM_SETSTYLE, BS_DEFPUSHBUTTON, TRUE);
  EnableWindow(GetDlgItem(window, IDOK), FALSE);

  state.overwriteAll = SendDlgItemMessage(window, ID_OVERWRITE, BM_GETCHECK, 0, 0) ? 1 : 0;
  GetDlgItemText(window, ID_FOLDER, state.unzipFolder, UNZIP_FOLDER_SIZE - 1);
  AnsiToOem(state.unzipFolder, state.unzipFolder);

  if (!state.unzipFolder[0]) {
    MessageBox(window, MessageText(MSG_NO_FOLDER), TITLE, MB_OK | MB_ICONSTOP);
  } else {
    SetDlgItemText(window, ID_STATUS, "");
    // What the exit status tells is the last run's.
    state.extractedCount = 0;
    state.skippedCount = 0;
    state.failed = 0;
    state.stopped = 0;
    uint16_t code = UnzipAll(DIALOG_RUN_WINDOW);
    SetDlgItemText(window, ID_STATUS, "");
    if (code != 0) {
      SetDlgItemText(window, ID_STATUS, MessageText(MSG_UNZIP_ABORTED));
      EndDialog(window, 1);
    } else {
      char text[TEXT_SIZE];
      wnsprintf(text, TEXT_SIZE, MessageText(MSG_FILES_UNZIPPED), state.extractedCount);
      SetDlgItemText(window, ID_STATUS, text);
      Inform(text);
      if (SendDlgItemMessage(window, ID_RUN_AFTER, BM_GETCHECK, 0, 0)) {
        if (ChangeToFolder(state.unzipFolder) == 0) {
          // A command that could not start is a failure of the package.
          if (state.afterCommand[0] && !RunCommand(state.afterCommand, TRUE)) state.failed = 1;
          EndDialog(window, 1);
        } else {
          state.failed = 1;
          MessageBox(state.dialogWindow, MessageText(MSG_CHDIR_ERROR), TITLE, MB_OK);
        }
      }
    }
  }
  EnableWindow(GetDlgItem(window, IDOK), TRUE);
  // Unattended, nobody is there to close the dialog after its one run.
  if (state.policy.unattended) EndDialog(window, 1);
}

}  // namespace

BOOL MainDialogProc(HWND window, UINT message, WPARAM wParam, LPARAM) {
  if (message == WM_INITDIALOG) {
    InitDialog(window);
    return TRUE;
  }
  if (message != WM_COMMAND) return FALSE;
  switch (LOWORD(wParam)) {
    case IDOK:
      Unzip(window);
      break;
    case IDCANCEL:
      EndDialog(window, 1);
      return TRUE;
    case ID_HELP:
      ShowHelp();
      break;
    case ID_ABOUT:
      MessageBox(window, MessageText(MSG_ABOUT), TITLE, MB_OK);
      break;
    case ID_RUN_ARCHIVER:
      if (RunArchiver()) EndDialog(window, 1);
      break;
  }
  return FALSE;
}

namespace {

void FormatUnzipping(char* buffer, int size) {
  wnsprintf(buffer, size, MessageText(MSG_UNZIPPING), FileNamePart(state.entryPathAnsi));
}

}  // namespace

const RunWindow DIALOG_RUN_WINDOW = {ShowUnzipping, PollForAbort};

void ShowUnzipping() {
  char text[UNZIPPING_SIZE];
  FormatUnzipping(text, UNZIPPING_SIZE);
  SetDlgItemText(state.dialogWindow, ID_STATUS, text);
  // Repainted when the next drain dispatches the paint.
  InvalidateRect(GetDlgItem(state.dialogWindow, ID_STATUS), nullptr, FALSE);
}
