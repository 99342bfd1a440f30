// Placeholder until the decoder lands.
#include "inflate/inflate.h"
// Every call reports the stream as damaged, whatever the input, so no caller receives decoded
// bytes.
uint16_t DecodeStream() { return DECODE_DAMAGED; }
// Accepts any count and writes nothing.
void FlushWindow(uint32_t) {}
const uint16_t BIT_MASK[17] = {};
const uint16_t CODE_LENGTH_ORDER[19] = {};
const uint16_t LENGTH_BASE[31] = {};
const uint16_t LENGTH_EXTRA[31] = {};
const uint16_t DISTANCE_BASE[30] = {};
const uint16_t DISTANCE_EXTRA[30] = {};
