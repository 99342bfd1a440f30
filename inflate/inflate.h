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
// (outputPtr, outputCount, outputEnd). Result 0 when the final block has
// been decoded and the window passed on; otherwise the result of the block
// that failed, with the bytes decoded since the window was last passed on
// left behind.
uint16_t DecodeStream();
// Passes the first count bytes of the window to the output sink.
void FlushWindow(uint32_t count);

// ---------------------------------------------------------------------------
// Huffman decoding tables
// ---------------------------------------------------------------------------

struct HuffmanEntry {
  uint8_t tag;  // TAG_LITERAL, TAG_END_OF_BLOCK, TAG_INVALID, a link (16 + width), or extra bits
  uint8_t codeBits;  // bits to drop after reading the entry
  uint16_t data;  // symbol, base value, or (links) the sub-table's number in its code's chain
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

// Builds the decoding tables of the code given by count code lengths (0 = no
// code, else 1 to 15). Symbols below simpleCount stand for themselves; the
// others take their tag and data from extra and base at symbol -
// simpleCount. *lookupBits is the preferred root width on entry and the one
// used on return (0 when every length is 0).
//
// Result 0: complete, empty (root none), or a single code of length 1.
// Result 1: incomplete; the tables are built and the caller releases them.
// Result 2: over-subscribed; nothing allocated, *root untouched.
// When no memory is left it releases what it made and reports "not enough
// memory" (it does not return).
uint16_t BuildHuffmanTable(const uint16_t* lengths, uint16_t count, uint16_t simpleCount, const uint16_t* base,
                           const uint16_t* extra, HuffmanEntry** root, uint16_t* lookupBits);
// Releases every table of the code whose root is given (none: nothing).
uint16_t FreeHuffmanTable(HuffmanEntry* root);

// The tables of a code form a chain, the root first, then the sub-tables in
// the order they were made; a link names its sub-table by its number in the
// chain. Stores the first `size` tables of the chain at tables[0...] and
// returns how many the chain holds.
uint16_t ListHuffmanTables(HuffmanEntry* root, HuffmanEntry** tables, uint16_t size);
