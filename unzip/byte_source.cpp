// The byte source and the output sink of extraction.
//
// The source hands out the current entry's data, read from the package in
// pieces of at most 2048 bytes that add up to its compressed size exactly;
// the sink takes decoded output 2048 bytes at a time, runs it through the
// CRC, writes it and lets the user abort. In memory mode (start-up, while no
// entry is current) the source is a block in memory and the sink leaves the
// output in the caller's block; a link's target goes from the entry's data
// to a block in memory in the same way.
#include "unzip/byte_source.h"

#include <cstring>

#include "base/abort.h"
#include "base/messages.h"
#include "base/state.h"
#include "unzip/crc.h"

namespace {

// Reads the next piece of the entry's data into inputBuffer; its length, 0
// at the end of the data.
uint16_t RefillInput() {
  if (state.entry.compressedSize == 0) return 0;
  uint16_t n = state.entry.compressedSize > CHUNK_SIZE ? CHUNK_SIZE
                                                      : static_cast<uint16_t>(state.entry.compressedSize);
  if (_lread(state.packageFile, state.inputBuffer, n) != n) ReportReadError();
  state.inputPtr = state.inputBuffer;
  state.inputCount = n;
  state.entry.compressedSize -= n;
  return n;
}

// Output would pass state.outputEnd: refuses it. Only memory mode can run
// out of room. At start-up the settings or the messages decode to more than
// they may: the package is damaged. In a run a link's target decodes to
// more than a target may be: the rest is dropped and the entry reported as
// damaged once its data is read.
void OutputOverflow() {
  if (!state.runWindow) ReportBadPackage();
  state.outputOverflowed = 1;
}

// A write that did not take all outputCount bytes is a fatal write error
// naming the entry.
void CheckWrite(UINT written) {
  if (written == static_cast<UINT>(HFILE_ERROR) || written != state.outputCount) {
    wnsprintf(state.formatBuffer, FORMAT_BUFFER_SIZE, MessageText(MSG_WRITE_ERROR), state.entryPathAnsi);
    ReportFatal(state.formatBuffer);
  }
}

// Drains the message queue once (the run window's poll); an abort the user
// confirmed ends the run.
void AbortIfUserConfirms() {
  if (state.runWindow->pollForAbort()) StopRun(ABORT_FAILED);
}

}  // namespace

uint16_t ReadInput(const uint8_t** bytes) {
  if (state.inputCount == 0 && RefillInput() == 0) return 0;
  *bytes = state.inputPtr;
  const uint16_t n = state.inputCount;
  state.inputCount = 0;
  return n;
}

// The sink takes exactly CHUNK_SIZE bytes per FlushOutput, whatever
// outputCount was when the stream began, so the decoder's output is cut to
// fill the output buffer up each time. Output that would pass outputEnd is
// refused before anything of it is written: a memory destination is sized
// for the data it expects, and a damaged stream must not write past it.
void WriteOutput(const uint8_t* bytes, uint32_t count) {
  while (count > 0) {
    uint32_t piece = CHUNK_SIZE - state.outputCount;
    if (piece > count) piece = count;
    if (state.outputEnd - state.outputPtr < static_cast<ptrdiff_t>(piece)) {
      OutputOverflow();
      return;
    }
    std::memcpy(state.outputPtr, bytes, piece);
    state.outputPtr += piece;
    state.outputCount = static_cast<uint16_t>(state.outputCount + piece);
    bytes += piece;
    count -= piece;
    if (state.outputCount == CHUNK_SIZE) FlushOutput();
  }
}

void NoMemoryForTables() { ReportFatal(NOT_ENOUGH_MEMORY_TEXT); }

void FlushOutput() {
  if (state.memoryOutput) {
    // The output stays where it is; outputPtr runs on through the block.
    state.outputCount = 0;
    return;
  }
  WriteOutputBuffer();
  state.outputPtr = state.outputBuffer;
  state.outputCount = 0;
}

void WriteOutputBuffer() {
  UpdateCrc(state.outputBuffer, state.outputCount);
  CheckWrite(_lwrite(state.outputFile, state.outputBuffer, state.outputCount));
  AbortIfUserConfirms();
}

void BeginMemoryMode(const uint8_t* source, uint16_t sourceSize, uint8_t* destination, uint32_t size) {
  // No entry is current, so the source ends with these bytes.
  state.entry.compressedSize = 0;
  state.inputPtr = const_cast<uint8_t*>(source);
  state.inputCount = sourceSize;
  state.outputPtr = destination;
  state.outputCount = 0;
  state.outputEnd = destination + size;
  state.memoryOutput = 1;
}

void EndMemoryMode() {
  state.memoryOutput = 0;
  state.inputPtr = nullptr;
  state.inputCount = 0;
  state.outputPtr = nullptr;
  state.outputEnd = nullptr;
}
