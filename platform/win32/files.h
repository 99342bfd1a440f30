// What the file table offers the rest of the Win32 host.
#pragma once

#include "platform/winapi.h"

namespace host {

// The system's handle of an open file, its buffered data written out first
// (for calls on the open file itself, such as its date); nullptr when the
// file is not open or its buffered data could not be written.
void* SystemFileHandle(HFILE file);

}  // namespace host
