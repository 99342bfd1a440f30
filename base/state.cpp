/*
 * Defines the one run-time record that every subsystem reads and writes directly.
 */
#include "base/state.h"

// Being a global, every field starts at zero, which the code reads as no handle, block or pointer.
ExtractorState state;
