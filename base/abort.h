// Fatal errors and aborts.
//
// The extractor has one way of failing: a fatal error is shown in a stop box
// and the work in progress is abandoned by a non-local return to the one
// recovery point, carrying an abort code. The user's decisions to stop (Cancel
// in a prompt, Yes to the abort question) leave the same way. The return is
// a C++ exception, AbortSignal, thrown only from our own code and caught only
// where the recovery point is armed: in WinMain around start-up, and in
// UnzipAll around one unzip run. The try block is the recovery point:
// nothing in the state record stands for it.
#pragma once

#include <cstdint>

#include "platform/winapi.h"

constexpr uint16_t ABORT_CANCELLED = 1;  // Cancel in the in-use or overwrite prompt
constexpr uint16_t ABORT_FAILED = 2;  // every fatal error, and a confirmed abort

// The title of every message box, and the fatal texts that exist before the
// message block has been loaded.
extern const char TITLE[];
extern const char HEADER_CORRUPT_TEXT[];
extern const char NOT_ENOUGH_MEMORY_TEXT[];

struct AbortSignal {
  uint16_t code;
};

// The two ways back to the recovery point, each recording for the exit
// status why the run ends (base/policy.h); neither returns.
//
// The user stops the run: Cancel in a prompt (ABORT_CANCELLED), Yes to the
// abort question (ABORT_FAILED). Recorded for the exit status, then aborts.
[[noreturn]] void StopRun(uint16_t code);

// Shows the text (ANSI) in a stop box owned by the dialog, if there is one,
// records the failure for the exit status, then aborts with ABORT_FAILED.
[[noreturn]] void ReportFatal(const char* text);
// The message's text with `name` (ANSI) for its %s, as ReportFatal shows it.
[[noreturn]] void ReportFatalAbout(int message, const char* name);
// The header-corrupt text.
[[noreturn]] void ReportBadPackage();
// "Error reading <package path>..."
[[noreturn]] void ReportReadError();
