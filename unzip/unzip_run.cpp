// One unzip run, from the first record of the archive to its end record,
// and the recovery point around it (the second; the first is WinMain's,
// around start-up): whatever aborts the run, the file being written is
// closed and the cursor is the arrow again.
#include "base/abort.h"
#include "base/config_block.h"
#include "base/package_file.h"
#include "base/messages.h"
#include "base/state.h"
#include "unzip/unzip.h"

namespace {

// Moves to the archive's first record.
void SeekArchive() {
  if (!SeekPackage(configBlock.archiveOffset)) ReportFatal(MessageText(MSG_SEEK_ERROR));
}

// A walk that writes nothing has no window: no status line, no input.
void ShowNothing() {}
BOOL NoAbort() { return FALSE; }
const RunWindow READ_RUN_WINDOW = {ShowNothing, NoAbort};

}  // namespace

uint16_t ReadAll() {
  uint16_t code = 0;
  state.runWindow = &READ_RUN_WINDOW;
  state.extractedCount = 0;
  try {
    SeekArchive();
    WalkArchive();
  } catch (const AbortSignal& signal) {
    code = signal.code;
  }
  state.runWindow = nullptr;
  return code;
}

uint16_t UnzipAll(const RunWindow& window) {
  uint16_t code = 0;
  state.runWindow = &window;
  SetCursor(state.waitCursor);
  // Folders may have come and gone since an earlier run.
  state.knownFolder[0] = '\0';
  SetCreationFolder(state.unzipFolder);
  try {
    SeekArchive();
    WalkArchive();
    FinishRun();
  } catch (const AbortSignal& signal) {
    code = signal.code;
    SetCursor(state.waitCursor);
  }
  ForgetFinishList();
  SetCreationPermissions(DEFAULT_PERMISSIONS);
  if (code != 0 && state.outputFile != 0) {
    // The file being written stays as far as it got, without its date.
    _lclose(state.outputFile);
    state.outputFile = 0;
  }
  SetCreationFolder(nullptr);
  SetCursor(state.arrowCursor);
  state.runWindow = nullptr;
  return code;
}
