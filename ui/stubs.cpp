// Placeholders until the engine lands.
#include <cstdlib>
#include "app/abort.h"
#include "app/startup.h"
#include "app/state.h"
#include "package/config_block.h"
#include "package/messages.h"
#include "package/package.h"
#include "ui/ui.h"
#include "unzip/byte_source.h"
#include "unzip/crc.h"
#include "unzip/unzip.h"

// FALSE tells the dialog manager the message was not handled, so no message, WM_INITDIALOG
// included, gets a response.
BOOL MainDialogProc(HWND, UINT, WPARAM, LPARAM) { return FALSE; }
void ShowUnzipping() {}
void FormatUnzipping(char*, int) {}
int ChangeToFolder(char*) { return 0; }
// FALSE means no abort was confirmed, so a run polling here is never stopped by the user.
BOOL PollForAbort() { return FALSE; }
// FALSE reports that the command did not start.
BOOL RunCommand(const char*) { return FALSE; }
BOOL RunArchiver() { return FALSE; }
void ShowHelp() {}
void Use3dControls(int, HINSTANCE) {}
