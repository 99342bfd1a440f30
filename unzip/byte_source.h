// The two ends the deflate decoder is plugged into: the byte source, which
// delivers the current entry's data (or a block in memory), and the output
// sink, which takes decoded bytes 2048 at a time. They answer the decoder's
// ReadInput, WriteOutput and NoMemoryForTables (inflate/inflate.h), and
// stored entries go through them the same way.
//
// The source reads the package in pieces of at most 2048 bytes; the sink
// runs each full output buffer through the CRC, writes it and drains the
// message queue. In memory mode (start-up only) the sink keeps the output in
// the caller's block instead.
#pragma once

#include <cstdint>

#include "base/state.h"
#include "inflate/inflate.h"

// Called when outputCount has reached 2048.
void FlushOutput();
// Writes the outputCount bytes of the output buffer to the entry's file
// (file mode), through the CRC first; the write is checked, then the
// message queue drained once.
void WriteOutputBuffer();

// Memory mode: the input is the sourceSize bytes at source, and the
// decoder's output goes to [destination, destination + size).
void BeginMemoryMode(const uint8_t* source, uint16_t sourceSize, uint8_t* destination, uint32_t size);
void EndMemoryMode();
