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

uint16_t UnzipAll(const RunWindow& window) {
  uint16_t code = 0;
  state.runWindow = &window;
  SetCursor(state.waitCursor);
  // Folders may have come and gone since an earlier run.
  state.knownFolder[0] = '\0';
  SetCreationFolder(state.unzipFolder);
  try {
    if (!SeekPackage(configBlock.archiveOffset)) ReportFatal(MessageText(MSG_SEEK_ERROR));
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
