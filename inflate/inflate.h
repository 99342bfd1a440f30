// The deflate decoder: raw deflate streams (RFC 1951) from the caller's
// input into the caller's output, through a 32 KB window.
//
// The decoder knows nothing of files, archives or buffers of the program's.
// It is a function over the caller's state and the caller's input and
// output: like the callers of zlib's inflateBack(), whose in() and out()
// functions hand the compressed stream over piece by piece and take the
// decoded bytes, the caller of DecodeStream passes a DecoderIo. The
// extractor's byte source and output sink are one (unzip/byte_source.h);
// DecodeBuffer takes a stream in memory into a buffer, for the settings, the
// messages, the tests and the fuzz target. It reports every failure of its
// own by its result; only the caller's functions may leave it otherwise.
#pragma once

#include <cstddef>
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
constexpr uint16_t DECODE_NO_MEMORY = 3;  // no memory for a decoding table
constexpr uint16_t DECODE_NO_ROOM = 4;  // DecodeBuffer: more output than its room

// ---------------------------------------------------------------------------
// The stream and the caller's input and output
// ---------------------------------------------------------------------------

// Where a stream comes from and where its output goes: the caller's
// functions, each given `context`.
struct DecoderIo {
  // The next piece of the stream: stores the address of its first byte in
  // *bytes and returns its length; the decoder reads the piece until its
  // next call. 0 when the stream has no more bytes: at once, without an
  // error, and as often as it is asked. The decoder asks only when it has
  // used up the piece before and needs another byte.
  uint32_t (*readInput)(void* context, const uint8_t** bytes);
  // Takes the next count decoded bytes (1 to WINDOW_SIZE), in stream order.
  // It returns only when it has taken them all; a caller that cannot take
  // them (a failed write, the user's abort, no room) leaves by an exception
  // of its own, which leaves the decoder too.
  void (*writeOutput)(void* context, const uint8_t* bytes, uint32_t count);
  void* context;
};

// Decodes one stream with the given state's window, from io's input into
// io's output. Result DECODE_OK when the final block has been decoded and
// every byte passed to writeOutput; otherwise the result of the block that
// failed, with the bytes decoded since the window was last passed on left
// behind. Whatever leaves io's functions by an exception leaves the decoder
// too; the tables of the block in progress are released on the way, either
// way.
uint16_t DecodeStream(DecoderState& decoder, const DecoderIo& io);

// A stream in memory, [input, input + inputSize), decoded into
// [output, output + room): DecodeStream's result, or DECODE_NO_ROOM when the
// stream would write past the room (a piece passed on that does not fit is
// refused whole: nothing is ever written past the room). *produced gets the
// bytes written.
uint16_t DecodeBuffer(DecoderState& decoder, const uint8_t* input, size_t inputSize, uint8_t* output, size_t room,
                      size_t* produced);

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
constexpr uint16_t CODE_NO_MEMORY = 3;  // no memory for a table; nothing is left built

// Builds the decoding tables of the code given by count code lengths (0 = no
// code, else 1 to 15). Symbols below simpleCount stand for themselves; the
// others take their tag and data from extra and base at symbol -
// simpleCount. *lookupBits is the preferred root width on entry and the one
// used on return (0 when every length is 0).
//
// CODE_COMPLETE: the tables are built (root none when every length is 0).
// CODE_INCOMPLETE: the tables are built and the caller releases them.
// CODE_OVERSUBSCRIBED: nothing allocated, *root untouched.
// CODE_NO_MEMORY: no memory was left for a table; what it made is released,
// *root untouched.
uint16_t BuildHuffmanTable(const uint16_t* lengths, uint16_t count, uint16_t simpleCount, const uint16_t* base,
                           const uint16_t* extra, HuffmanEntry** root, uint16_t* lookupBits);
// Releases every table of the code whose root is given (none: nothing).
uint16_t FreeHuffmanTable(HuffmanEntry* root);

// The tables of a code form a chain, the root first, then the sub-tables in
// the order they were made; a link names its sub-table by its number in the
// chain. Stores the first `size` tables of the chain at tables[0...] and
// returns how many the chain holds.
uint16_t ListHuffmanTables(HuffmanEntry* root, HuffmanEntry** tables, uint16_t size);
