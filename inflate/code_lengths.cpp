// The code lengths of a dynamic block, read through the code-length code.
//
// A small file's stream is little more than one dynamic block, and reading
// its ~300 code lengths one bit-field at a time through the state record
// costs as much as decoding a good part of its symbols. So the loop keeps
// the bit buffer and the input piece in locals, where they stay in
// registers, and takes bytes from the piece one at a time exactly as
// EnsureBits would, only as far as each field needs them. While the piece
// holds a word, its bytes are loaded together and taking one is only
// counting it; where the piece is used up, the loop puts the locals back and
// lets FetchBits ask for the next one.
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

// Reads one symbol of the code lengths and stores the lengths it stands
// for. need(n) makes sure of n bits in bits/count as EnsureBits would.
// DECODE_OK, or DECODE_DAMAGED for a run past the total or a stream cut
// short.
template <typename NeedBits>
inline uint16_t ReadSymbol(uint64_t& bits, unsigned& count, NeedBits need, const HuffmanEntry* table,
                           unsigned width, uint16_t* lengths, unsigned total, unsigned& stored, uint16_t& previous) {
  // The code-length code is no longer than its root width, so one lookup
  // gives a symbol. Its tag is not looked at: the unused pattern of a single
  // 1-bit code repeats the symbol of the used one.
  if (!need(width)) return DECODE_DAMAGED;
  const HuffmanEntry entry = table[bits & BIT_MASK[width]];
  // A code-length code has no extra bits and no links.
  bits >>= EntryDropBits(entry);
  count -= EntryDropBits(entry);
  const unsigned symbol = EntryData(entry);
  if (symbol < 16) {
    previous = static_cast<uint16_t>(symbol);
    lengths[stored++] = previous;
    return DECODE_OK;
  }
  // 16: the previous length 3 to 6 times; 17: zeros, 3 to 10; 18: zeros,
  // 11 to 138.
  const unsigned fieldBits = symbol == 16 ? 2 : symbol == 17 ? 3 : 7;
  if (!need(fieldBits)) return DECODE_DAMAGED;
  const unsigned repeat = (static_cast<unsigned>(bits) & BIT_MASK[fieldBits]) + (symbol == 18 ? 11 : 3);
  bits >>= fieldBits;
  count -= fieldBits;
  const uint16_t value = symbol == 16 ? previous : 0;
  if (stored + repeat > total) return DECODE_DAMAGED;
  // Runs of zeros are the long ones (up to 138): memset's.
  if (value == 0) {
    std::memset(lengths + stored, 0, repeat * sizeof *lengths);
  } else {
    std::fill_n(lengths + stored, repeat, value);
  }
  stored += repeat;
  previous = value;
  return DECODE_OK;
}

}  // namespace

uint16_t ReadCodeLengths(Decoder& d, const HuffmanEntry* table, unsigned width, uint16_t* lengths, unsigned total) {
  LocalBits b = Take(d);
  uint16_t result = DECODE_OK;
  unsigned stored = 0;
  uint16_t previous = 0;
  while (stored < total && result == DECODE_OK) {
    if (b.inCount >= 8) {
      // The next 8 bytes of the piece are loaded at once above the bits
      // there are. No field is wider than 7 bits, so a symbol's two fields
      // take at most one byte each, and taking one is only counting it; the bytes counted are moved past
      // in the piece at the end, so the reading is exactly the one below.
      // Bits fetched but never counted are cleared again.
      uint64_t bits = b.bits | LoadLittleEndian(b.in) << b.count;
      unsigned count = b.count;
      const unsigned loaded = (64 - count) >> 3;
      unsigned taken = 0;
      auto take = [&](unsigned n) {
        if (count < n) {
          count += 8;
          taken++;
        }
        return true;
      };
      do {
        result = ReadSymbol(bits, count, take, table, width, lengths, total, stored, previous);
      } while (result == DECODE_OK && stored < total && taken + 2 <= loaded);
      b.bits = bits & ((static_cast<uint64_t>(1) << count) - 1);
      b.count = count;
      if (taken > 0) {
        b.in += taken;
        b.inCount -= taken;
        b.lastByte = b.in[-1];
      }
    } else {
      result = ReadSymbol(b.bits, b.count, [&](unsigned n) { return Need(d, b, n); }, table, width, lengths, total,
                          stored, previous);
    }
  }
  PutBack(d, b);
  return result;
}
