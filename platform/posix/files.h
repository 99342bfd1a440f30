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

// How far the program has read the file it runs from (the package, opened
// for reading): the position of its next read and the file's size. False
// when it has no such file open.
bool ReadProgressOfOwnFile(long long* position, long long* size);


}  // namespace host
