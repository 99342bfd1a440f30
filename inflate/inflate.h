// The deflate decoder: raw deflate streams (RFC 1951) from the caller's
// input into the caller's output, through a 32 KB window.
//
// The decoder knows nothing of files, archives or buffers of the program's:
// like the callers of zlib's inflateBack(), whose in() and out() functions
// hand the compressed stream over piece by piece and take the decoded bytes,
// its caller answers three functions declared here (ReadInput, WriteOutput,
// NoMemoryForTables). The extractor's byte source and output sink define
// them; a test or a benchmark gets them from the same place.
#pragma once

#include <cstdint>

// The window, and the block that holds it: the 8 spare bytes after the
// window proper let a word copy that ends at the window's end read and write
// a little past it.
constexpr uint16_t WINDOW_SIZE = 32768;
constexpr uint16_t WINDOW_BLOCK_SIZE = 32776;

// What the decoder keeps from one stream to the next. It lives in the state
// record, as every subsystem's state does; the decoder is handed it.
struct DecoderState {
  // A WINDOW_BLOCK_SIZE block, zero-filled when it is allocated, or none.
  // It keeps its contents between streams: a distance reaching back before
  // a stream's start copies what an earlier stream (or the zeroing) left.
  uint8_t* window;
  // The byte last fetched. An exhausted input leaves it as it was, and the
  // decoder shifts it in again as lookahead; it is not reset between streams.
  uint16_t lastByte;
};

// Results of the decoder.
constexpr uint16_t DECODE_OK = 0;
constexpr uint16_t DECODE_DAMAGED = 1;  // damaged or truncated data
constexpr uint16_t DECODE_BAD_CODE = 2;  // block type 3, or an over-subscribed code

// Decodes one stream with the given state's window. The caller has made
// ReadInput deliver the stream from its first byte and WriteOutput ready to
// take its output. Result 0 when the final block has been decoded and every
// byte passed to WriteOutput; otherwise the result of the block that failed,
// with the bytes decoded since the window was last passed on left behind.
// Whatever leaves a caller's function by the abort mechanism leaves the
// decoder too; the tables of the block in progress are released on the way.
uint16_t DecodeStream(DecoderState& decoder);

// ---------------------------------------------------------------------------
// What the caller provides
// ---------------------------------------------------------------------------

// The next piece of the stream: stores the address of its first byte in
// *bytes and returns its length; the decoder reads the piece until its next
// call. 0 when the stream has no more bytes: at once, without an error, and
// as often as it is asked. The decoder asks only when it has used up the
// piece before and needs another byte.
uint16_t ReadInput(const uint8_t** bytes);
// Takes the next count decoded bytes (1 to WINDOW_SIZE), in stream order.
// It returns only when it has taken them all: a failed write, the user's
// abort or output the caller has no room for leaves by the abort mechanism.
void WriteOutput(const uint8_t* bytes, uint32_t count);
// No memory was left for a decoding table (the builder has released the
// tables of the code it was making). Does not return.
[[noreturn]] void NoMemoryForTables();

// ---------------------------------------------------------------------------
// Huffman decoding tables
// ---------------------------------------------------------------------------

// A table entry is one 32-bit word, so that the decoder reads it with a
// single load and tests it whole: the tag in the top byte, the data (symbol,
// base value, or a link's sub-table number in its code's chain) below it, and
// the bits to drop after reading the entry in the low byte, where it serves
// as a shift count as it stands.
using HuffmanEntry = uint32_t;

constexpr HuffmanEntry MakeEntry(unsigned tag, unsigned codeBits, unsigned data) {
  return static_cast<HuffmanEntry>(tag) << 24 | static_cast<HuffmanEntry>(data) << 8 | codeBits;
}
constexpr unsigned EntryTag(HuffmanEntry e) { return e >> 24; }
constexpr unsigned EntryCodeBits(HuffmanEntry e) { return e & 0xFF; }
constexpr unsigned EntryData(HuffmanEntry e) { return (e >> 8) & 0xFFFF; }

// Tags, in the order in which the decoder tells them apart by comparing
// whole entries: 0 to 13 the extra bits of a length or distance symbol, an
// invalid code, the end of block, the links (TAG_LINK + the sub-table's
// width: 17 to 31) and the literals last, so that one compare tells a
// literal, the commonest symbol, and one more a link.
constexpr uint8_t TAG_INVALID = 14;
constexpr uint8_t TAG_END_OF_BLOCK = 15;
constexpr uint8_t TAG_LINK = 16;
constexpr uint8_t TAG_LITERAL = 32;
constexpr HuffmanEntry FIRST_LINK_ENTRY = MakeEntry(TAG_LINK + 1, 0, 0);
constexpr HuffmanEntry FIRST_LITERAL_ENTRY = MakeEntry(TAG_LITERAL, 0, 0);

constexpr bool IsLiteral(HuffmanEntry e) { return e >= FIRST_LITERAL_ENTRY; }
constexpr bool IsLink(HuffmanEntry e) { return e - FIRST_LINK_ENTRY < FIRST_LITERAL_ENTRY - FIRST_LINK_ENTRY; }
// The width of the sub-table a link leads to.
constexpr unsigned LinkWidth(HuffmanEntry link) { return EntryTag(link) - TAG_LINK; }

constexpr int LITERAL_LOOKUP_BITS = 9;
constexpr int DISTANCE_LOOKUP_BITS = 6;

extern const uint16_t BIT_MASK[17];
extern const uint16_t CODE_LENGTH_ORDER[19];
extern const uint16_t LENGTH_BASE[31];
extern const uint16_t LENGTH_EXTRA[31];
extern const uint16_t DISTANCE_BASE[30];
extern const uint16_t DISTANCE_EXTRA[30];

// What BuildHuffmanTable found the code to be.
constexpr uint16_t CODE_COMPLETE = 0;  // complete, empty, or a single code of length 1
constexpr uint16_t CODE_INCOMPLETE = 1;  // bit patterns left unused; the tables are built
constexpr uint16_t CODE_OVERSUBSCRIBED = 2;  // more codes than patterns; nothing is built

// Builds the decoding tables of the code given by count code lengths (0 = no
// code, else 1 to 15). Symbols below simpleCount stand for themselves; the
// others take their tag and data from extra and base at symbol -
// simpleCount. *lookupBits is the preferred root width on entry and the one
// used on return (0 when every length is 0).
//
// CODE_COMPLETE: the tables are built (root none when every length is 0).
// CODE_INCOMPLETE: the tables are built and the caller releases them.
// CODE_OVERSUBSCRIBED: nothing allocated, *root untouched.
// When no memory is left it releases what it made and calls
// NoMemoryForTables (it does not return).
uint16_t BuildHuffmanTable(const uint16_t* lengths, uint16_t count, uint16_t simpleCount, const uint16_t* base,
                           const uint16_t* extra, HuffmanEntry** root, uint16_t* lookupBits);
// Releases every table of the code whose root is given (none: nothing).
uint16_t FreeHuffmanTable(HuffmanEntry* root);

// The tables of a code form a chain, the root first, then the sub-tables in
// the order they were made; a link names its sub-table by its number in the
// chain. Stores the first `size` tables of the chain at tables[0...] and
// returns how many the chain holds.
uint16_t ListHuffmanTables(HuffmanEntry* root, HuffmanEntry** tables, uint16_t size);
