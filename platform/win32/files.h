// What the file table offers the rest of the Win32 host.
#pragma once

#include "platform/winapi.h"

namespace host {

// The system's handle of an open file, or nullptr.
void* SystemFileHandle(HFILE file);

}  // namespace host
