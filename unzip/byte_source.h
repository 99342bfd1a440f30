// The two ends the deflate decoder is plugged into: the byte source, which
// delivers the current entry's data (or a block in memory), and the output
// sink, which takes decoded bytes 2048 at a time.
//
// The source reads the package in pieces of at most 2048 bytes; the sink
// runs each full output buffer through the CRC, writes it and drains the
// message queue. In memory mode (start-up only) the sink keeps the output in
// the caller's block instead.
#pragma once

#include <cstdint>

#include "app/state.h"

// Reads the next piece of the entry's data into inputBuffer. Returns the
// number of bytes made available, 0 at the end of the data; after a nonzero
// return the first of them already counts as taken.
uint16_t RefillInput();

// Stores the next byte, zero-extended, in *destination and returns 8; returns
// 0 when the data is exhausted, leaving *destination unchanged.
inline uint16_t ReadInputByte(uint16_t* destination) {
  if (state.inputCount == 0) {
    if (RefillInput() == 0) return 0;
  } else {
    state.inputCount--;
  }
  *destination = *state.inputPtr++;
  return 8;
}

// Makes the next bytes available at inputPtr without taking any; returns
// inputCount, 0 at the end of the data. For readers that take bytes in bulk.
inline uint16_t InputAvailable() {
  if (state.inputCount == 0 && RefillInput() != 0) state.inputCount++;
  return state.inputCount;
}

// Called when outputCount has reached 2048.
void FlushOutput();
// After each write of the output buffer, in this order:
// CheckWrite: a write that did not take all outputCount bytes is a fatal
// write error naming the entry.
void CheckWrite(UINT written);
// AbortIfUserConfirms: drains the message queue once (PollForAbort); an
// abort the user confirmed ends the run.
void AbortIfUserConfirms();
// Output would pass state.outputEnd: refuses it. Never returns.
[[noreturn]] void OutputOverflow();

// Memory mode: the input is the sourceSize bytes at source, and the
// decoder's output goes to [destination, destination + size).
void BeginMemoryMode(const uint8_t* source, uint16_t sourceSize, uint8_t* destination, uint32_t size);
void EndMemoryMode();
