// The code lengths of a dynamic block, read through the code-length code.
//
// A small file's stream is little more than one dynamic block, and reading
// its ~300 code lengths one bit-field at a time through the state record
// costs as much as decoding a good part of its symbols. So the loop keeps
// the bit buffer and the input piece in locals, where they stay in
// registers, and takes bytes from the piece one at a time exactly as
// EnsureBits would, only as far as each field needs them; where the piece
// is used up it puts them back and lets FetchBits ask for the next one.
#include <algorithm>
#include <cstring>

#include "inflate/decoder.h"
#include "inflate/inflate.h"

namespace {

// The decoder's bit buffer and input, held apart from the record.
struct LocalBits {
  uint64_t bits;
  unsigned count;
  const uint8_t* in;
  unsigned inCount;
  unsigned lastByte;
};

LocalBits Take(const Decoder& d) { return {d.bitBuffer, d.bitCount, d.inputPtr, d.inputCount, d.lastByte}; }

void PutBack(Decoder& d, const LocalBits& b) {
  d.bitBuffer = b.bits;
  d.bitCount = b.count;
  d.inputPtr = b.in;
  d.inputCount = b.inCount;
  d.lastByte = b.lastByte;
}

// EnsureBits on the locals. False when the stream has run out.
inline bool Need(Decoder& d, LocalBits& b, unsigned n) {
  while (b.count < n) {
    if (b.inCount == 0) {
      PutBack(d, b);
      const bool fetched = FetchBits(d, n);
      b = Take(d);
      return fetched;
    }
    b.inCount--;
    b.lastByte = *b.in++;
    b.bits |= static_cast<uint64_t>(b.lastByte) << b.count;
    b.count += 8;
  }
  return true;
}

inline unsigned Field(LocalBits& b, unsigned n) {
  const unsigned value = static_cast<unsigned>(b.bits) & BIT_MASK[n];
  b.bits >>= n;
  b.count -= n;
  return value;
}

}  // namespace

uint16_t ReadCodeLengths(Decoder& d, const HuffmanEntry* table, unsigned width, uint16_t* lengths, unsigned total) {
  // The code-length code is no longer than its root width, so one lookup
  // gives a symbol. Its tag is not looked at: the unused pattern of a single
  // 1-bit code repeats the symbol of the used one.
  LocalBits b = Take(d);
  uint16_t result = DECODE_OK;
  unsigned stored = 0;
  uint16_t previous = 0;
  while (stored < total) {
    if (!Need(d, b, width)) {
      result = DECODE_DAMAGED;
      break;
    }
    const HuffmanEntry entry = table[b.bits & BIT_MASK[width]];
    Field(b, EntryCodeBits(entry));
    const unsigned symbol = EntryData(entry);
    if (symbol < 16) {
      previous = static_cast<uint16_t>(symbol);
      lengths[stored++] = previous;
      continue;
    }
    // 16: the previous length 3 to 6 times; 17: zeros, 3 to 10; 18: zeros,
    // 11 to 138.
    const unsigned fieldBits = symbol == 16 ? 2 : symbol == 17 ? 3 : 7;
    if (!Need(d, b, fieldBits)) {
      result = DECODE_DAMAGED;
      break;
    }
    const unsigned repeat = Field(b, fieldBits) + (symbol == 18 ? 11 : 3);
    const uint16_t value = symbol == 16 ? previous : 0;
    if (stored + repeat > total) {
      result = DECODE_DAMAGED;
      break;
    }
    // Runs of zeros are the long ones (up to 138): memset's.
    if (value == 0) {
      std::memset(lengths + stored, 0, repeat * sizeof *lengths);
    } else {
      std::fill_n(lengths + stored, repeat, value);
    }
    stored += repeat;
    previous = value;
  }
  PutBack(d, b);
  return result;
}
