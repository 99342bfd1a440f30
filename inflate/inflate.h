// The deflate decoder: raw deflate streams (RFC 1951) from the byte source
// into the output sink, through the 32 KB window in the state record.
#pragma once

#include <cstdint>

// Results of the decoder.
constexpr uint16_t DECODE_OK = 0;
constexpr uint16_t DECODE_DAMAGED = 1;  // damaged or truncated data
constexpr uint16_t DECODE_BAD_CODE = 2;  // block type 3, or an over-subscribed code

// Decodes one stream. The caller has prepared the byte source (inputPtr,
// inputCount, and for an archive entry its compressed size) and the sink
// (outputPtr, outputCount, outputEnd).
uint16_t DecodeStream();
// Passes the first count bytes of the window to the output sink.
void FlushWindow(uint32_t count);

// ---------------------------------------------------------------------------
// Huffman decoding tables
// ---------------------------------------------------------------------------

struct HuffmanEntry {
  uint8_t tag;  // TAG_LITERAL, TAG_END_OF_BLOCK, TAG_INVALID, a link (16 + width), or extra bits
  uint8_t codeBits;  // bits to drop after reading the entry
  uint16_t data;  // symbol, base value, or (links) index of the sub-table's first entry
};

constexpr uint8_t TAG_END_OF_BLOCK = 15;
constexpr uint8_t TAG_LITERAL = 16;
constexpr uint8_t TAG_INVALID = 99;

constexpr int LITERAL_LOOKUP_BITS = 9;
constexpr int DISTANCE_LOOKUP_BITS = 6;

extern const uint16_t BIT_MASK[17];
extern const uint16_t CODE_LENGTH_ORDER[19];
extern const uint16_t LENGTH_BASE[31];
extern const uint16_t LENGTH_EXTRA[31];
extern const uint16_t DISTANCE_BASE[30];
extern const uint16_t DISTANCE_EXTRA[30];
