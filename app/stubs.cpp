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

ExtractorState state;
const char TITLE[] = "Korvex Self-Extractor";
const char HEADER_CORRUPT_TEXT[] = "Korvex Self-Extractor header corrupt.  Possible cause:  bad disk or file transfer error";
const char NOT_ENOUGH_MEMORY_TEXT[] = "not enough memory";
void Abort(uint16_t code) { throw AbortSignal{code}; }
// Shows no box and sets no failure flag, unlike base/abort.cpp, so ExitStatus never sees a failure
// from here; it only unwinds to the recovery point with ABORT_FAILED.
void ReportFatal(const char*) { Abort(ABORT_FAILED); }
void ReportBadPackage() { Abort(ABORT_FAILED); }
void ReportReadError() { Abort(ABORT_FAILED); }
// Reports a completed run (0) without seeking, reading the archive, setting a cursor or closing
// any file.
uint16_t UnzipAll() { return 0; }
// Returns 0 at once: nothing is initialized, shown or released.
int WinMain(HINSTANCE, HINSTANCE, LPSTR, int) { return 0; }
BOOL InitExtractor() { return TRUE; }
// These do nothing, so nothing is opened or allocated for ReleaseExtractor to free.
void OpenSelf() {}
void AllocBuffers() {}
void ReleaseExtractor() {}
void ResetExtractorForTests() {}
