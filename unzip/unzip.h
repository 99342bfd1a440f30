// Archive extraction: the walk over the ZIP records, extraction of one entry
// through the byte source and the output sink, target paths and folders.
#pragma once

#include <cstdint>

#include "base/state.h"

// One unzip run: every entry into the unzip folder, reporting to the window
// given (its status line, its abort polling). 0 when the run completed, else
// the abort code that ended it.
uint16_t UnzipAll(const RunWindow& window);

// The walk: reads the records in file order from the current position of
// the package file (archiveOffset) to the end record.
void WalkArchive();

// Extracts the current entry (state.entry, state.entryPath) to its file.
void ExtractEntry();
void CreateOutputFile();

// Preparing an entry's target, in this order; each works on state.entryPath.
// BuildTargetPath: 1 when entryPath now holds the full target path, 0 when
// the entry is to be skipped (a name that would land outside the unzip
// folder, or a path too long), after a notice naming it.
int BuildTargetPath();
// 1 when the target is a loaded module and the user chose to skip it.
int CheckInUse(const char* path);
// 1 when no level of the target below the unzip folder is a symbolic link;
// else 0 after a notice naming the entry (Cancel aborts the run).
int AvoidLinks();
int CreateFolders();
// 1: extract, 0: skip; Cancel aborts the run.
int ConfirmOverwrite();

// Turns the current entry away with a notice naming it (message with one
// %s): returns 0 when the user chose OK, aborts the run on Cancel.
int RefuseEntry(int message);

// The part of a path after its last backslash or slash; a separator in the
// first position is not considered.
const char* FileNamePart(const char* path);
char* FileNamePart(char* path);
