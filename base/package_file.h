// The package file, open for reading from start-up to shutdown
// (state.packageFile).
#pragma once

#include <cstdint>

#include "platform/winapi.h"

// Moves the package file to an absolute offset: FALSE when the seek is
// refused or ends anywhere else. (A refused seek gives -1, which is also
// the offset 0xFFFFFFFF in 32 bits: the position alone cannot tell.)
BOOL SeekPackage(uint32_t offset);
