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

// Extracts the current entry (state.entry, state.entryPath) to its file,
// which CreateOutputFile has made.
void ExtractEntry();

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
// Makes the missing folders of the target: 1; 0 when a level has become a
// link meanwhile, after the notice; a folder that cannot be made is fatal.
int CreateFolders();
// 1: extract, 0: skip; Cancel aborts the run. Sets replaceTarget.
int ConfirmOverwrite();
// Makes the entry's file (outputFile): 1 when it is open, 0 when the entry
// is to be skipped after all (a file that appeared at the target is to be
// kept, or a link appeared on the way, after their prompts); a file that
// cannot be made is fatal.
int CreateOutputFile();

// Turns the current entry away with a notice naming it (message with one
// %s): returns 0 when the user chose OK, aborts the run on Cancel.
int RefuseEntry(PromptOf notice);

// The part of a path after its last backslash or slash; a separator in the
// first position is not considered.
const char* FileNamePart(const char* path);
char* FileNamePart(char* path);
