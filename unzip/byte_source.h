// The two ends the deflate decoder is plugged into for an entry: the byte
// source, which delivers the current entry's data, and the output sink,
// which takes decoded bytes 2048 at a time. Together they are ENTRY_IO, the
// input and output the extractor passes DecodeStream (inflate/inflate.h),
// and stored entries go through them the same way.
//
// The source reads the package in pieces of at most 2048 bytes that add up
// to the entry's compressed size; the sink runs each full output buffer
// through the CRC, writes it and drains the message queue.
#pragma once

#include <cstdint>

#include "base/state.h"
#include "inflate/inflate.h"

extern const DecoderIo ENTRY_IO;

// The source: the next piece of the entry's data, read into inputBuffer;
// its length, 0 at the end of the data.
uint32_t ReadEntryData(const uint8_t** bytes);
// The sink: takes count bytes into the output buffer, passing each full
// buffer on (WriteOutputBuffer).
void WriteEntryData(const uint8_t* bytes, uint32_t count);
// Writes the outputCount bytes of the output buffer to the entry's file,
// through the CRC first; the write is checked, then the message queue
// drained once.
void WriteOutputBuffer();
// The same for count bytes at bytes (a piece decoded on the second thread).
void WriteOutputPiece(const uint8_t* bytes, uint16_t count);
// Tells the platform how far the run has got: every byte of the archive
// before the package offset `at` is done.
void ShowProgress(uint32_t at);
