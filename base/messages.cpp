// Reading a message of the block loaded at start-up.
#include "base/messages.h"

#include "base/state.h"

const char* MessageText(int k) { return state.messageBlock + MessageTable[k]; }
