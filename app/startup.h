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
void AllocBuffers();

// Tests: zeroes the state record and frees what it held, as at the start of
// the program.
void ResetExtractorForTests();
