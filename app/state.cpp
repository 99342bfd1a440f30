/*
 * Defines the global state record that the other files share through app/state.h.
 */
#include "app/state.h"

ExtractorState state;
