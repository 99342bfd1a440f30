// What the file table offers the rest of the base host (not the program).
#pragma once

#include <string>

#include "platform/winapi.h"

namespace host {

// Writes out what the file's write-behind buffer holds, gives back the disk
// space reserved past its end (both change the file's modification time),
// and gives its descriptor, for calls that act on the open file itself; -1
// for a handle that is not open or whose buffered data could not be written.
int FlushedDescriptor(HFILE file);

// Names the plain reason (NoteFailureReason) of a file or folder at native
// that could not be made or opened, for the errors whose box says nothing of
// it ("Can't create output file"): the open files run out, the disk full or
// read-only, permission denied. Other errors are not named.
void NoteFailureOf(const std::string& native, int error);

// Forgets what the file layer knows of the folder it last made a file in
// (its file system, the file size limit): asked anew for the next file. At
// the start of each run.
void ForgetFolderFacts();

}  // namespace host
