// Start-up, initialization and shutdown.
#pragma once

#include "platform/winapi.h"

// The program's main routine; returns the status the task ends with
// (ExitStatus, base/policy.h).
int WinMain(HINSTANCE instance, HINSTANCE prevInstance, LPSTR commandLine, int showCommand);

// Initializes the extractor: CRC table, own file, self-check, buffers,
// messages, settings, end-record check. Returns only on success; every
// failure is raised as a fatal error.
BOOL InitExtractor();

// Out of memory where the C++ library allocates (the platform's texts and
// tables), as new-handlers: no exception is thrown, since throwing needs
// memory too. Before WinMain arms the recovery point the task could not
// start (one line on standard error, exit status 255); after it, the file
// being written keeps what was written of it and the text shows as a stop
// box by the plainest means (exit status 1).
[[noreturn]] void OutOfMemoryAtStart();
[[noreturn]] void OutOfMemory();

// Tests: zeroes the state record and frees what it held, as at the start of
// the program.
void ResetExtractorForTests();
