// Fatal errors, aborts, and the unzip run that recovers from them.
#include "app/abort.h"

#include "app/state.h"
#include "package/config_block.h"
#include "package/messages.h"
#include "unzip/unzip.h"

// These exist before the message block is loaded: start-up can fail first.
const char TITLE[] = "Korvex Self-Extractor";
const char HEADER_CORRUPT_TEXT[] =
    "Korvex Self-Extractor header corrupt.  Possible cause:  bad disk or file transfer error";
const char NOT_ENOUGH_MEMORY_TEXT[] = "not enough memory";

void Abort(uint16_t code) { throw AbortSignal{code}; }

void ReportFatal(const char* text) {
  MessageBox(state.dialogWindow, text, TITLE, MB_OK | MB_ICONSTOP);
  Abort(ABORT_FAILED);
}

void ReportBadPackage() { ReportFatal(HEADER_CORRUPT_TEXT); }

void ReportReadError() {
  wnsprintf(state.formatBuffer, FORMAT_BUFFER_SIZE, MessageText(MSG_READ_ERROR), state.selfPath);
  ReportFatal(state.formatBuffer);
}

uint16_t UnzipAll() {
  uint16_t code = 0;
  SetCursor(state.waitCursor);
  // Folders may have come and gone since an earlier run.
  state.knownFolder[0] = '\0';
  try {
    uint32_t start = configBlock.archiveOffset;
    // A refused seek gives -1, which is also the offset 0xFFFFFFFF in 32 bits.
    LONG at = _llseek(state.packageFile, static_cast<LONG>(start), 0);
    if (at == HFILE_ERROR || static_cast<uint32_t>(at) != start) {
      ReportFatal(MessageText(MSG_SEEK_ERROR));
    }
    WalkArchive();
  } catch (const AbortSignal& signal) {
    code = signal.code;
    SetCursor(state.waitCursor);
  }
  if (code != 0 && state.outputFile != 0) {
    // The file being written stays as far as it got, without its date.
    _lclose(state.outputFile);
    state.outputFile = 0;
  }
  SetCursor(state.arrowCursor);
  return code;
}
