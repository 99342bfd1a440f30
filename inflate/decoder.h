// What the parts of the decoder share while one stream is decoded.
#pragma once

#include <cstdint>

#include "inflate/inflate.h"

// The longest match of the format: a window with this much room left takes
// any symbol without passing its end.
constexpr unsigned MAX_MATCH = 258;

// The window block holds two windows, a ring of RING_SIZE bytes that the
// output runs through, a window (a turn) at a time. The turn being written
// fills one window; the turn before it is the other, whole, so a distance
// of up to WINDOW_SIZE finds its bytes there. The rest of the turn being
// written, ahead of the next byte, holds bytes two turns old, which no
// distance reaches: a copy by whole words may run past its end there, and
// so may one that ends at the first window's end, whose overrun meets the
// beginning of the turn before, also out of reach by then. The spare bytes
// after the ring take the overrun at its end. A stream begins in the first
// window, with the window it inherits in the second (see SettleWindow).
constexpr uint32_t RING_SIZE = 2 * WINDOW_SIZE;
// How far a word copy may run past the end of a match.
constexpr unsigned COPY_OVERRUN = 40;
// The most the fast loop writes past a turn's end: it starts a turn of its
// loop with room for one byte, and a turn writes two literals and a match
// at most, whose copy runs on by COPY_OVERRUN.
constexpr unsigned TURN_OVERRUN = 2 + MAX_MATCH + COPY_OVERRUN;
static_assert(WINDOW_BLOCK_SIZE >= RING_SIZE + TURN_OVERRUN, "the last symbol of the ring needs spare bytes after it");

// The decoder's working registers for one stream, local to DecodeStream:
// kept apart from the state record, they can stay in machine registers where
// a store into the window would otherwise force them back to memory.
struct Decoder {
  // Input bits fetched and not yet used, the next one in bit 0. Outside the
  // fast loop of DecodeSymbols the bits above bitCount are 0, and bytes are
  // fetched one at a time as they are needed, so bitCount stays below 24.
  uint64_t bitBuffer;
  unsigned bitCount;
  // The rest of the input piece the caller gave last: its next byte, and how
  // many are left.
  const uint8_t* inputPtr;
  unsigned inputCount;
  uint8_t* window;
  // Where the next byte goes in the ring: in the first window or the second.
  unsigned windowPos;
  // Requests the input could not answer. A complete stream makes at most
  // one (its last code's lookup may reach up to 8 bits past its end); a
  // second one means the stream is cut short, and decoding ends.
  unsigned pastEnd;
  // The byte last fetched (DecoderState::lastByte while the stream lasts).
  unsigned lastByte;
  // The caller's input and output.
  const DecoderIo* io;
  // Where the tables' memory comes from (none: LocalAlloc).
  const TableMemory* tableMemory;
};

// The position in the ring where the turn being written begins.
inline unsigned TurnStart(unsigned windowPos) { return windowPos & WINDOW_SIZE; }

// Passes on the turn being written, which has just been filled, and moves
// on to the other window.
inline void PassFullTurn(Decoder& d) {
  d.io->writeOutput(d.io->context, d.window + d.windowPos - WINDOW_SIZE, WINDOW_SIZE);
  if (d.windowPos == RING_SIZE) d.windowPos = 0;
}

// Passes on what the turn being written holds so far: the end of a stream.
inline void FlushWindow(Decoder& d) {
  const unsigned start = TurnStart(d.windowPos);
  if (d.windowPos > start) d.io->writeOutput(d.io->context, d.window + start, d.windowPos - start);
}

// The next piece of the caller's input at d.inputPtr; its length, 0 at the
// stream's end.
inline unsigned ReadPiece(Decoder& d) { return d.io->readInput(d.io->context, &d.inputPtr); }

// Makes the next bytes of the input available at d.inputPtr, fetching the
// next piece when the last one is used up; how many, 0 at the stream's end.
inline unsigned InputAvailable(Decoder& d) {
  if (d.inputCount == 0) d.inputCount = ReadPiece(d);
  return d.inputCount;
}

// Eight input bytes, the first in the low bits whatever the machine's order.
inline uint64_t LoadLittleEndian(const uint8_t* p) {
  return static_cast<uint64_t>(p[0]) | static_cast<uint64_t>(p[1]) << 8 | static_cast<uint64_t>(p[2]) << 16 |
         static_cast<uint64_t>(p[3]) << 24 | static_cast<uint64_t>(p[4]) << 32 | static_cast<uint64_t>(p[5]) << 40 |
         static_cast<uint64_t>(p[6]) << 48 | static_cast<uint64_t>(p[7]) << 56;
}

// Fetches bytes until there are n bits; EnsureBits' slow path.
bool FetchBits(Decoder& d, unsigned n);

// Makes sure of n bits (0 to 16), fetching bytes as needed. False when the
// stream has run out; an exhausted input first repeats its last byte once.
// Most calls find the bits there already, and cost no call.
inline bool EnsureBits(Decoder& d, unsigned n) { return d.bitCount >= n || FetchBits(d, n); }

inline void DropBits(Decoder& d, unsigned n) {
  d.bitBuffer >>= n;
  d.bitCount -= n;
}

// Reads an n-bit field (n from 0 to 16), first bit least significant.
inline bool ReadBits(Decoder& d, unsigned n, unsigned* value) {
  if (!EnsureBits(d, n)) return false;
  *value = static_cast<unsigned>(d.bitBuffer) & BIT_MASK[n];
  DropBits(d, n);
  return true;
}

// Stores one byte in the window, passing the turn on when it is full.
inline void PutByte(Decoder& d, uint8_t byte) {
  d.window[d.windowPos++] = byte;
  if ((d.windowPos & (WINDOW_SIZE - 1)) == 0) PassFullTurn(d);
}

// Reads the total code lengths of a dynamic block's two codes into lengths
// through the table of the code-length code, whose codes are no longer than
// its width. DECODE_OK, or DECODE_DAMAGED for a run past the total or a
// stream cut short.
uint16_t ReadCodeLengths(Decoder& d, const HuffmanEntry* table, unsigned width, uint16_t* lengths, unsigned total);

// Decodes the symbols of one Huffman block up to its end-of-block symbol.
// The tables are roots from BuildHuffmanTable (none for a code without
// codes) with their widths. DECODE_OK at the end of the block,
// DECODE_DAMAGED for an invalid code or a stream cut short.
uint16_t DecodeSymbols(Decoder& d, HuffmanEntry* literal, HuffmanEntry* distance, unsigned literalBits,
                       unsigned distanceBits);
