// The stub's own configuration block (its layout: base/format.h). The
// stub reads it from memory, never from its file; the builder fills it in
// the file, where it finds it by its signature.
#pragma once

#include "base/format.h"

// Only the stub image holds the block's signature bytes: no other copy of
// them may exist in the program, or the builder would find the wrong one.
extern ConfigBlock configBlock;
