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

// The window of the format, which is also how much output the decoder
// passes on at a time: every WINDOW_SIZE bytes, and the rest at the end.
constexpr uint16_t WINDOW_SIZE = 32768;
// The block that holds it: two windows, written in turn, so that a match
// copied by whole words may run past its end into bytes nothing can refer
// to any more (see inflate/decoder.h), and 320 spare bytes after them for
// the same at the block's end, and for the last symbol of a turn, which the
// fast loop writes whole before passing the turn on.
constexpr uint32_t WINDOW_BLOCK_SIZE = 2 * WINDOW_SIZE + 320;

// Where the decoding tables' memory comes from, when not from LocalAlloc:
// a thread decoding ahead keeps its tables out of the program's heap
// accounting (it records what it used, and the program's own thread makes
// the same allocations when it takes the entry over).
struct TableMemory {
  void* (*allocate)(void* context, uint32_t bytes);  // nullptr: none left
  void (*release)(void* context, void* block);
  void* context;
};

// What the decoder keeps from one stream to the next. It lives in the state
// record, as every subsystem's state does; the decoder is handed it.
struct DecoderState {
  // A WINDOW_BLOCK_SIZE block, zero-filled when it is allocated, or none.
  // It keeps its contents between streams: a distance reaching back before
  // a stream's start copies what an earlier stream (or the zeroing) left,
  // as a single 32 KB window would have it; between streams, its second
  // window holds those bytes.
  uint8_t* window;
  // The byte last fetched. An exhausted input leaves it as it was, and the
  // decoder shifts it in again as lookahead; it is not reset between streams.
  uint16_t lastByte;
  // The tables' memory; none: LocalAlloc and LocalFree.
  const TableMemory* tableMemory;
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

// Leaves the state as DecodeStream leaves it after a stream that decoded
// count bytes, output, without an error and with lastByte its last byte
// fetched: the window as a single 32 KB window would hold it (the bytes of
// the stream's last 32 KB, each at its stream position modulo 32 KB, and
// the older bytes where the stream was shorter). For output decoded
// elsewhere (on a second thread) that this state is to continue from.
void AdvanceWindow(DecoderState& decoder, const uint8_t* output, uint32_t count, uint16_t lastByte);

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
// single load, and laid out so that taking it is as short a chain of
// instructions as can be:
//
//   bits 0-7    the bits to drop once the entry is read: for a symbol, its
//               code's remaining bits and, for a length or a distance, its
//               extra bits too, so that one shift passes over both; for a
//               link, the bits of the table it stands in
//   bits 8-11   the code's remaining bits alone (the extra bits follow
//               them); for a link, the width of its sub-table
//   bits 12-15  what the entry is: ENTRY_LITERAL, or ENTRY_EXCEPTIONAL with
//               ENTRY_LINK or ENTRY_END (neither: an invalid code); none of
//               them: a length or a distance with its extra bits
//   bits 16-31  the data: the literal, the base length or distance, or the
//               number of a link's sub-table in its code's chain
//
// The decoder drops the low byte as a shift count as it stands, and can
// subtract the whole entry from a bit count held in a register's low byte.
using HuffmanEntry = uint32_t;

constexpr HuffmanEntry ENTRY_END = 0x1000;
constexpr HuffmanEntry ENTRY_LINK = 0x2000;
constexpr HuffmanEntry ENTRY_EXCEPTIONAL = 0x4000;
constexpr HuffmanEntry ENTRY_LITERAL = 0x8000;

// Tags name what an entry is, as the table builder is told it: 0 to 13 the
// extra bits of a length or distance symbol, then an invalid code, the end
// of block, the links (TAG_LINK + the sub-table's width) and the literals.
constexpr uint8_t TAG_INVALID = 14;
constexpr uint8_t TAG_END_OF_BLOCK = 15;
constexpr uint8_t TAG_LINK = 16;
constexpr uint8_t TAG_LITERAL = 32;

// An entry for a code with codeBits bits left (for a link: the bits of its
// table) and the tag and data given.
constexpr HuffmanEntry MakeEntry(unsigned tag, unsigned codeBits, unsigned data) {
  const HuffmanEntry word = static_cast<HuffmanEntry>(data) << 16;
  if (tag == TAG_LITERAL) return word | ENTRY_LITERAL | codeBits << 8 | codeBits;
  if (tag == TAG_END_OF_BLOCK) return word | ENTRY_EXCEPTIONAL | ENTRY_END | codeBits << 8 | codeBits;
  if (tag == TAG_INVALID) return word | ENTRY_EXCEPTIONAL | codeBits << 8 | codeBits;
  if (tag > TAG_LINK) return word | ENTRY_EXCEPTIONAL | ENTRY_LINK | (tag - TAG_LINK) << 8 | codeBits;
  return word | codeBits << 8 | (codeBits + tag);
}
constexpr bool IsLiteral(HuffmanEntry e) { return (e & ENTRY_LITERAL) != 0; }
constexpr bool IsExceptional(HuffmanEntry e) { return (e & ENTRY_EXCEPTIONAL) != 0; }
constexpr bool IsLink(HuffmanEntry e) { return (e & ENTRY_LINK) != 0; }
// The bits dropped when the entry is taken whole: code and extra bits.
constexpr unsigned EntryDropBits(HuffmanEntry e) { return e & 0xFF; }
// The width of the sub-table a link leads to.
constexpr unsigned LinkWidth(HuffmanEntry link) { return (link >> 8) & 0xF; }
// The bits of the code (for a link, of its table), without extra bits.
constexpr unsigned EntryCodeBits(HuffmanEntry e) { return IsLink(e) ? EntryDropBits(e) : (e >> 8) & 0xF; }
constexpr unsigned EntryData(HuffmanEntry e) { return e >> 16; }
constexpr unsigned EntryTag(HuffmanEntry e) {
  if (IsLiteral(e)) return TAG_LITERAL;
  if (IsLink(e)) return TAG_LINK + LinkWidth(e);
  if (e & ENTRY_END) return TAG_END_OF_BLOCK;
  if (IsExceptional(e)) return TAG_INVALID;
  return EntryDropBits(e) - EntryCodeBits(e);
}

// Root widths of the literal/length and distance codes, fixed and dynamic:
// wide enough that nearly every symbol takes one lookup (text rarely has
// longer literal/length codes than 11 bits, or distance codes than 8),
// narrow enough that a block's tables are quickly built (8 KB and 1 KB).
// Every code the decoder accepts has a code no longer than these (a complete
// code of 288 symbols has one of 8 bits or fewer, of 30 one of 5 or fewer),
// so every root is exactly this wide.
constexpr int LITERAL_LOOKUP_BITS = 11;
constexpr int DISTANCE_LOOKUP_BITS = 8;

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
// simpleCount. *lookupBits is the root's width on entry (widened only to the
// shortest code's length) and on return the width a lookup needs, the
// root's or the longest code's if that is shorter (0 when every length is
// 0). A root wider than the longest code repeats its entries, so a lookup of
// any width up to the root's finds the same entry.
//
// CODE_COMPLETE: the tables are built (root none when every length is 0).
// CODE_INCOMPLETE: the tables are built and the caller releases them.
// CODE_OVERSUBSCRIBED: nothing allocated, *root untouched.
// CODE_NO_MEMORY: no memory was left for a table; what it made is released,
// *root untouched.
// The tables' blocks come from memory (none: LocalAlloc).
uint16_t BuildHuffmanTable(const uint16_t* lengths, uint16_t count, uint16_t simpleCount, const uint16_t* base,
                           const uint16_t* extra, HuffmanEntry** root, uint16_t* lookupBits,
                           const TableMemory* memory = nullptr);
// Releases every table of the code whose root is given (none: nothing) to
// the memory it came from.
uint16_t FreeHuffmanTable(HuffmanEntry* root, const TableMemory* memory = nullptr);

// The tables of a code form a chain, the root first, then the sub-tables in
// the order they were made; a link names its sub-table by its number in the
// chain. Stores the first `size` tables of the chain at tables[0...] and
// returns how many the chain holds.
uint16_t ListHuffmanTables(HuffmanEntry* root, HuffmanEntry** tables, uint16_t size);
