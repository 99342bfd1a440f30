// Fatal errors and aborts.
#include "base/abort.h"

#include "base/messages.h"
#include "base/state.h"

// These exist before the message block is loaded: start-up can fail first.
const char TITLE[] = "Korvex Self-Extractor";
const char HEADER_CORRUPT_TEXT[] =
    "Korvex Self-Extractor header corrupt.  Possible cause:  bad disk or file transfer error";
const char NOT_ENOUGH_MEMORY_TEXT[] = "not enough memory";

namespace {

// Local to this file, so callers leave only through StopRun or the reporters, and each of those
// records why the run ends before throwing.
[[noreturn]] void Abort(uint16_t code) { throw AbortSignal{code}; }

}  // namespace

void StopRun(uint16_t code) {
  // Set before the throw, because nothing after Abort runs; ExitStatus reads the flag once the
  // recovery point has caught the signal.
  state.stopped = 1;
  Abort(code);
}

void ReportFatal(const char* text) {
  MessageBox(state.dialogWindow, text, TITLE, MB_OK | MB_ICONSTOP);
  // Set only after the stop box closes; in ExitStatus, failed outranks stopped.
  state.failed = 1;
  Abort(ABORT_FAILED);
}

void ReportBadPackage() { ReportFatal(HEADER_CORRUPT_TEXT); }

void ReportFatalAbout(int message, const char* name) {
  wnsprintf(state.formatBuffer, FORMAT_BUFFER_SIZE, MessageText(message), name);
  ReportFatal(state.formatBuffer);
}

void ReportReadError() { ReportFatalAbout(MSG_READ_ERROR, state.selfPath); }
