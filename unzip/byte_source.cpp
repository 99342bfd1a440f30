// The byte source and the output sink of extraction.
//
// The source hands out the current entry's data, read from the package in
// pieces of at most 2048 bytes that add up to its compressed size exactly;
// the sink takes decoded output 2048 bytes at a time, runs it through the
// CRC, writes it and lets the user abort.
#include "unzip/byte_source.h"

#include <cstring>

#include "base/abort.h"
#include "base/config_block.h"
#include "base/messages.h"
#include "base/state.h"
#include "unzip/crc.h"

namespace {

// Reads the next piece of the entry's data into inputBuffer; its length, 0
// at the end of the data.
uint16_t RefillInput() {
  if (state.entry.compressedSize == 0) return 0;
  ShowProgress(state.entryDataEnd - state.entry.compressedSize);
  uint16_t n = state.entry.compressedSize > CHUNK_SIZE ? CHUNK_SIZE
                                                      : static_cast<uint16_t>(state.entry.compressedSize);
  if (_lread(state.packageFile, state.inputBuffer, n) != n) ReportReadError();
  state.inputPtr = state.inputBuffer;
  state.inputCount = n;
  state.entry.compressedSize -= n;
  return n;
}

// A write that did not take all count bytes is a fatal write error naming
// the entry.
void CheckWrite(UINT written, uint16_t count) {
  if (written == static_cast<UINT>(HFILE_ERROR) || written != count) {
    ReportFatalAbout(MSG_WRITE_ERROR, state.entryPathAnsi);
  }
}

// Drains the message queue once (the run window's poll); an abort the user
// confirmed ends the run.
void AbortIfUserConfirms() {
  if (state.runWindow->pollForAbort()) StopRun(ABORT_FAILED);
}

}  // namespace

void ShowProgress(uint32_t at) {
  uint32_t start = configBlock.archiveOffset;
  uint32_t total = state.archiveEnd > start ? state.archiveEnd - start : 0;
  uint32_t done = at > start ? at - start : 0;
  SetRunProgress(done < total ? done : total, total);
}

uint32_t ReadEntryData(const uint8_t** bytes) {
  if (state.inputCount == 0 && RefillInput() == 0) return 0;
  *bytes = state.inputPtr;
  const uint16_t n = state.inputCount;
  state.inputCount = 0;
  return n;
}

// The sink takes exactly CHUNK_SIZE bytes per flush, whatever outputCount
// was when the data began, so the output is cut to fill the output buffer
// up each time.
void WriteEntryData(const uint8_t* bytes, uint32_t count) {
  while (count > 0) {
    uint32_t piece = CHUNK_SIZE - state.outputCount;
    if (piece > count) piece = count;
    std::memcpy(state.outputPtr, bytes, piece);
    state.outputPtr += piece;
    state.outputCount = static_cast<uint16_t>(state.outputCount + piece);
    bytes += piece;
    count -= piece;
    if (state.outputCount == CHUNK_SIZE) {
      WriteOutputBuffer();
      state.outputPtr = state.outputBuffer;
      state.outputCount = 0;
    }
  }
}

void WriteOutputBuffer() { WriteOutputPiece(state.outputBuffer, state.outputCount); }

void WriteOutputPiece(const uint8_t* bytes, uint16_t count) {
  UpdateCrc(bytes, count);
  // --check writes nothing: the data only goes through the CRC.
  if (state.policy.action != ACTION_CHECK) CheckWrite(_lwrite(state.outputFile, bytes, count), count);
  AbortIfUserConfirms();
}

namespace {

uint32_t ReadEntry(void*, const uint8_t** bytes) { return ReadEntryData(bytes); }
void WriteEntry(void*, const uint8_t* bytes, uint32_t count) { WriteEntryData(bytes, count); }

}  // namespace

const DecoderIo ENTRY_IO = {ReadEntry, WriteEntry, nullptr};
