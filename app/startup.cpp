// Start-up, initialization and shutdown.
//
// WinMain prepares what fatal errors need (cursors, the format buffer, the
// program's own path) before it arms the recovery point, so that every
// failure of initialization can be shown. A fatal error there ends the
// program at once: no dialog, nothing released (the end of the task takes
// the file and the memory back).
#include "app/startup.h"

#include <cstring>
#include <new>

#include "base/abort.h"
#include "base/config_block.h"
#include "base/messages.h"
#include "base/policy.h"
#include "base/state.h"
#include "package/package.h"
#include "ui/ui.h"
#include "unzip/crc.h"
#include "unzip/unzip.h"

namespace {

constexpr WORD WINDOWS_95_VERSION = 0x5F03;  // reported as version 3.95
constexpr DWORD DIALOG_TEMPLATE_BLOCK_SIZE = 1024;
constexpr int USAGE_SIZE = 1536;
constexpr int CHECKED_LINE_SIZE = 64;

void FreeGlobalBlock(void* address) {
  HGLOBAL handle = GlobalHandle(address);
  GlobalUnlock(handle);
  GlobalFree(handle);
}

// Runs the main dialog from a copy of the template in a block of its own;
// without that block the dialog is not shown.
void RunMainDialog(HINSTANCE instance) {
  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, DIALOG_TEMPLATE_BLOCK_SIZE);
  if (!block) return;
  void* dialogTemplate = GlobalLock(block);
  if (dialogTemplate && MESSAGE_TEMPLATE_SIZE <= DIALOG_TEMPLATE_BLOCK_SIZE) {
    std::memcpy(dialogTemplate, MessageText(MSG_DIALOG_TEMPLATE), MESSAGE_TEMPLATE_SIZE);
    DialogBoxIndirect(instance, dialogTemplate, nullptr, MainDialogProc);
    GlobalUnlock(block);
  }
  GlobalFree(block);
}

// --list and --check: the walk over every entry, writing no file; --check
// ends with a line of its own, unless --quiet.
void ReadPackage() {
  if (ReadAll() != 0 || state.policy.action != ACTION_CHECK || state.policy.quiet) return;
  char text[CHECKED_LINE_SIZE];
  wnsprintf(text, CHECKED_LINE_SIZE, "%lu entries checked, all sound\n", static_cast<DWORD>(state.extractedCount));
  WriteStandardOutput(text);
}

// Opens the package (the program's own file) for reading, until shutdown.
void OpenSelf() {
  HFILE file = _lopen(state.selfPath, OF_READ | OF_SHARE_DENY_WRITE);
  if (file == HFILE_ERROR) ReportBadPackage();
  state.packageFile = file;
}

void AllocBuffers() {
  state.inputBuffer = static_cast<uint8_t*>(LocalAlloc(LMEM_ZEROINIT, TRANSFER_BUFFER_SIZE));
  state.outputBuffer = static_cast<uint8_t*>(LocalAlloc(LMEM_ZEROINIT, TRANSFER_BUFFER_SIZE));
}

// Frees what InitExtractor obtained and closes the files.
void ReleaseExtractor() {
  if (state.decoder.window) LocalFree(state.decoder.window);
  if (state.inputBuffer) LocalFree(state.inputBuffer);
  if (state.outputBuffer) LocalFree(state.outputBuffer);
  state.decoder.window = nullptr;
  state.inputBuffer = nullptr;
  state.outputBuffer = nullptr;
  if (state.packageFile) {
    _lclose(state.packageFile);
    state.packageFile = 0;
  }
  if (state.outputFile) {
    _lclose(state.outputFile);
    state.outputFile = 0;
  }
}

}  // namespace

int WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int) {
  state.waitCursor = LoadCursor(nullptr, IDC_WAIT);
  state.arrowCursor = LoadCursor(nullptr, IDC_ARROW);
  SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX);
  DWORD version = GetVersion();

  HGLOBAL formatBlock = GlobalAlloc(GMEM_ZEROINIT, FORMAT_BUFFER_SIZE);
  state.formatBuffer = static_cast<char*>(formatBlock ? GlobalLock(formatBlock) : nullptr);
  // Without it no failure could be shown: end as when the platform cannot
  // start the program.
  if (!state.formatBuffer) OutOfMemoryAtStart();

  GetModuleFileName(instance, state.selfPath, SELF_PATH_SIZE);
  OemToAnsi(state.selfPath, state.selfPath);

  // --help needs nothing of the package: not even an intact one.
  if (state.policy.action == ACTION_HELP) {
    char usage[USAGE_SIZE];
    wnsprintf(usage, USAGE_SIZE, USAGE_TEXT, FileNamePart(state.selfPath));
    WriteStandardOutput(usage);
    FreeGlobalBlock(state.formatBuffer);
    state.formatBuffer = nullptr;
    return EXIT_DONE;
  }

  std::set_new_handler(OutOfMemory);
  try {
    InitExtractor();
  } catch (const AbortSignal&) {
    return ExitStatus();
  }

  if (LOWORD(version) == WINDOWS_95_VERSION) state.ctl3dDisabled = 1;
  Use3dControls((configBlock.options & OPT_3D_CONTROLS) ? 1 : 0, instance);
  state.overwriteAll = (configBlock.options & OPT_OVERWRITE) ? 1 : 0;

  if (state.introText) {
    // Unattended, nobody is there to read it.
    if (!state.policy.unattended) MessageBox(nullptr, state.introText, TITLE, MB_OK);
    LocalFree(state.introText);
    state.introText = nullptr;
  }

  if (state.policy.action == ACTION_LIST || state.policy.action == ACTION_CHECK) {
    ReadPackage();
  } else {
    RunMainDialog(instance);
  }

  Use3dControls(0, instance);
  ReleaseExtractor();
  FreeGlobalBlock(state.formatBuffer);
  state.formatBuffer = nullptr;
  return ExitStatus();
}

void OutOfMemoryAtStart() { TaskStartFailed(NOT_ENOUGH_MEMORY_TEXT); }

void OutOfMemory() {
  if (state.outputFile) {
    HFILE file = state.outputFile;
    state.outputFile = 0;
    _lclose(file);
  }
  FatalAppExit(0, NOT_ENOUGH_MEMORY_TEXT);
}

BOOL InitExtractor() {
  BuildCrcTable();
  OpenSelf();
  if (configBlock.stubCrc != 0) {
    VerifyPackage(configBlock.signature, configBlock.stubCrc, configBlock.archiveOffset);
  }
  state.decoder.window = static_cast<uint8_t*>(LocalAlloc(LMEM_ZEROINIT, WINDOW_BLOCK_SIZE));
  AllocBuffers();
  // Exhausted memory at start-up is reported with the header text.
  if (!state.decoder.window || !state.inputBuffer || !state.outputBuffer) ReportBadPackage();
  LoadMessages();
  LoadSettings();
  CheckEndRecord();
  return TRUE;
}

void ResetExtractorForTests() {
  ReleaseExtractor();
  if (state.introText) LocalFree(state.introText);
  if (state.messageBlock) LocalFree(state.messageBlock);
  if (state.formatBuffer) FreeGlobalBlock(state.formatBuffer);
  std::memset(&state, 0, sizeof state);
  std::memset(reinterpret_cast<uint8_t*>(&configBlock) + CONFIG_SIGNATURE_SIZE, 0,
              sizeof configBlock - CONFIG_SIGNATURE_SIZE);
}
