// The stream decoder: one raw deflate stream (RFC 1951), block by block.
//
// Input comes only from the caller's readInput, a piece at a time, taken a
// byte at a time or (stored data and the fast loop of DecodeSymbols) in whole
// runs; output goes only into the window, which is passed to the caller's
// writeOutput each time a window's worth is there and once at the end of
// the stream. A stream that fails keeps what it decoded since the window was
// last passed on.
//
// The decoder ends on any input: damaged data gives a result, and a stream
// cut short ends with DECODE_DAMAGED as soon as it asks the exhausted input
// for a second byte (one request past the end is a complete stream's
// lookahead). No memory for a table ends it with DECODE_NO_MEMORY. Whatever
// leaves the caller's functions by an exception (a read or write error, the
// user's abort) leaves the decoder too; the tables of the block in progress
// are released on the way.
#include <algorithm>
#include <cstring>

#include "inflate/decoder.h"
#include "inflate/inflate.h"

namespace {

// Literal/length and distance code lengths of a dynamic block at most, in
// one array so that a run of repeats can pass from the first into the second.
constexpr unsigned MAX_LITERAL_CODES = 286;
constexpr unsigned MAX_DISTANCE_CODES = 30;
// The fixed literal/length code numbers 288 symbols, two of them unused.
constexpr unsigned FIXED_LITERAL_CODES = 288;
// The root width of the code-length code: as wide as its longest codes, so
// that every symbol takes one lookup.
constexpr uint16_t CODE_LENGTH_BITS = 7;

// The tables of one block, released when its decoder returns, whatever way.
struct BlockTables {
  HuffmanEntry* literal = nullptr;
  HuffmanEntry* distance = nullptr;
  HuffmanEntry* codeLength = nullptr;
  const TableMemory* memory;
  explicit BlockTables(const TableMemory* m) : memory(m) {}
  BlockTables(const BlockTables&) = delete;
  BlockTables& operator=(const BlockTables&) = delete;
  ~BlockTables() {
    FreeHuffmanTable(codeLength, memory);
    FreeHuffmanTable(distance, memory);
    FreeHuffmanTable(literal, memory);
  }
};

// A dynamic block takes only complete codes (a single code of length 1
// counts as complete): an incomplete one is damaged data, an over-subscribed
// one a bad code.
uint16_t Refusal(uint16_t codeResult) {
  if (codeResult == CODE_NO_MEMORY) return DECODE_NO_MEMORY;
  return codeResult == CODE_INCOMPLETE ? DECODE_DAMAGED : DECODE_BAD_CODE;
}

// ---------------------------------------------------------------------------
// Stored blocks
// ---------------------------------------------------------------------------

uint16_t CopyStoredBlock(Decoder& d) {
  DropBits(d, d.bitCount % 8);
  unsigned length;
  unsigned complement;
  if (!ReadBits(d, 16, &length) || !ReadBits(d, 16, &complement)) return DECODE_DAMAGED;
  if ((length ^ complement) != 0xFFFF) return DECODE_DAMAGED;

  // Bytes already in the bit buffer come first; it holds whole bytes now.
  while (length > 0 && d.bitCount >= 8) {
    PutByte(d, static_cast<uint8_t>(d.bitBuffer));
    DropBits(d, 8);
    length--;
  }
  // Then runs straight from the input into the window.
  while (length > 0) {
    unsigned run = InputAvailable(d);
    if (run == 0) {
      // The input is exhausted: go byte by byte, as a cut stream must.
      if (!EnsureBits(d, 8)) return DECODE_DAMAGED;
      PutByte(d, static_cast<uint8_t>(d.bitBuffer));
      DropBits(d, 8);
      length--;
      continue;
    }
    if (run > length) run = length;
    const unsigned room = TurnStart(d.windowPos) + WINDOW_SIZE - d.windowPos;
    if (run > room) run = room;
    uint8_t* to = d.window + d.windowPos;
    std::memcpy(to, d.inputPtr, run);
    d.inputPtr += run;
    d.inputCount -= run;
    d.lastByte = to[run - 1];
    d.windowPos += run;
    length -= run;
    if (run == room) PassFullTurn(d);
  }
  return DECODE_OK;
}

// ---------------------------------------------------------------------------
// Huffman blocks
// ---------------------------------------------------------------------------

uint16_t DecodeFixedBlock(Decoder& d) {
  uint16_t lengths[FIXED_LITERAL_CODES];
  unsigned symbol = 0;
  for (; symbol < 144; symbol++) lengths[symbol] = 8;
  for (; symbol < 256; symbol++) lengths[symbol] = 9;
  for (; symbol < 280; symbol++) lengths[symbol] = 7;
  for (; symbol < FIXED_LITERAL_CODES; symbol++) lengths[symbol] = 8;

  BlockTables tables(d.tableMemory);
  uint16_t literalBits = LITERAL_LOOKUP_BITS;
  // Both codes are fixed: the literal/length code is complete, and thirty
  // 5-bit distance codes leave 2 of 32 patterns unused, which is accepted.
  // Only the memory for their tables can fail.
  if (BuildHuffmanTable(lengths, FIXED_LITERAL_CODES, 257, LENGTH_BASE, LENGTH_EXTRA, &tables.literal,
                        &literalBits, d.tableMemory) == CODE_NO_MEMORY) {
    return DECODE_NO_MEMORY;
  }
  for (symbol = 0; symbol < MAX_DISTANCE_CODES; symbol++) lengths[symbol] = 5;
  uint16_t distanceBits = DISTANCE_LOOKUP_BITS;
  if (BuildHuffmanTable(lengths, MAX_DISTANCE_CODES, 0, DISTANCE_BASE, DISTANCE_EXTRA, &tables.distance,
                        &distanceBits, d.tableMemory) == CODE_NO_MEMORY) {
    return DECODE_NO_MEMORY;
  }
  return DecodeSymbols(d, tables.literal, tables.distance, literalBits, distanceBits);
}

uint16_t DecodeDynamicBlock(Decoder& d) {
  unsigned literalCount;
  unsigned distanceCount;
  unsigned codeLengthCount;
  if (!ReadBits(d, 5, &literalCount) || !ReadBits(d, 5, &distanceCount) || !ReadBits(d, 4, &codeLengthCount)) {
    return DECODE_DAMAGED;
  }
  literalCount += 257;
  distanceCount += 1;
  codeLengthCount += 4;
  if (literalCount > MAX_LITERAL_CODES || distanceCount > MAX_DISTANCE_CODES) return DECODE_DAMAGED;

  // Its first 19 places first hold the lengths of the code-length code.
  uint16_t lengths[MAX_LITERAL_CODES + MAX_DISTANCE_CODES];
  for (unsigned j = 0; j < 19; j++) {
    unsigned length = 0;
    if (j < codeLengthCount && !ReadBits(d, 3, &length)) return DECODE_DAMAGED;
    lengths[CODE_LENGTH_ORDER[j]] = static_cast<uint16_t>(length);
  }

  BlockTables tables(d.tableMemory);
  uint16_t width = CODE_LENGTH_BITS;
  uint16_t result = BuildHuffmanTable(lengths, 19, 19, nullptr, nullptr, &tables.codeLength, &width, d.tableMemory);
  if (result != CODE_COMPLETE) return Refusal(result);
  // A code-length code without codes cannot give the lengths that follow.
  if (tables.codeLength == nullptr) return DECODE_DAMAGED;

  const uint16_t read =
      ReadCodeLengths(d, tables.codeLength, width, lengths, literalCount + distanceCount);
  if (read != DECODE_OK) return read;
  FreeHuffmanTable(tables.codeLength, d.tableMemory);
  tables.codeLength = nullptr;

  uint16_t literalBits = LITERAL_LOOKUP_BITS;
  result = BuildHuffmanTable(lengths, static_cast<uint16_t>(literalCount), 257, LENGTH_BASE, LENGTH_EXTRA,
                             &tables.literal, &literalBits, d.tableMemory);
  if (result != CODE_COMPLETE) return Refusal(result);
  uint16_t distanceBits = DISTANCE_LOOKUP_BITS;
  result = BuildHuffmanTable(lengths + literalCount, static_cast<uint16_t>(distanceCount), 0, DISTANCE_BASE,
                             DISTANCE_EXTRA, &tables.distance, &distanceBits, d.tableMemory);
  if (result != CODE_COMPLETE) return Refusal(result);
  return DecodeSymbols(d, tables.literal, tables.distance, literalBits, distanceBits);
}

// ---------------------------------------------------------------------------
// Blocks and the stream
// ---------------------------------------------------------------------------

uint16_t DecodeBlock(Decoder& d, uint16_t* lastBlock) {
  unsigned header;
  if (!ReadBits(d, 3, &header)) return DECODE_DAMAGED;
  *lastBlock = static_cast<uint16_t>(header & 1);
  uint16_t result;
  switch (header >> 1) {
    case 0:
      result = CopyStoredBlock(d);
      break;
    case 1:
      result = DecodeFixedBlock(d);
      break;
    case 2:
      result = DecodeDynamicBlock(d);
      break;
    default:
      return DECODE_BAD_CODE;
  }
  return result;
}

// Leaves in the second window of the ring what a single window would hold
// at the stream's end, however it ended: the turn being written up to its
// last byte, and from there on the turn before it. The next stream then
// finds it where it begins, behind its first window.
void SettleWindow(const Decoder& d) {
  uint8_t* const first = d.window;
  uint8_t* const second = d.window + WINDOW_SIZE;
  if (d.windowPos < WINDOW_SIZE) {
    // The turn before, if any, is in the second window already.
    std::memcpy(second, first, d.windowPos);
  } else {
    // The turn being written is in place; the rest is the turn before.
    const unsigned written = d.windowPos - WINDOW_SIZE;
    std::memcpy(second + written, first + written, WINDOW_SIZE - written);
  }
}

}  // namespace

bool FetchBits(Decoder& d, unsigned n) {
  while (d.bitCount < n) {
    // An exhausted input leaves lastByte as it was: the last byte comes in
    // again, as lookahead whose bits a complete stream never uses.
    if (d.inputCount == 0 && (d.inputCount = ReadPiece(d)) == 0) {
      if (++d.pastEnd > 1) return false;
    } else {
      d.inputCount--;
      d.lastByte = *d.inputPtr++;
    }
    d.bitBuffer |= static_cast<uint64_t>(d.lastByte) << d.bitCount;
    d.bitCount += 8;
  }
  return true;
}

uint16_t DecodeStream(DecoderState& decoder, const DecoderIo& io) {
  // The window keeps its contents: a distance reaching back before the
  // stream copies what an earlier stream (or the zeroed block) left there.
  // The stream begins in the first window of the ring, and the second holds
  // the window it inherits.
  Decoder d = {};
  d.window = decoder.window;
  d.lastByte = decoder.lastByte;
  d.io = &io;
  d.tableMemory = decoder.tableMemory;
  // However the stream ends, an abort included, the last byte goes back to
  // the state and the window is settled for the next stream.
  struct Settle {
    Decoder& d;
    DecoderState& decoder;
    ~Settle() {
      decoder.lastByte = static_cast<uint16_t>(d.lastByte);
      SettleWindow(d);
    }
  } settle{d, decoder};
  uint16_t lastBlock = 0;
  do {
    const uint16_t result = DecodeBlock(d, &lastBlock);
    if (result != DECODE_OK) return result;
  } while (!lastBlock);
  FlushWindow(d);
  return DECODE_OK;
}

void AdvanceWindow(DecoderState& decoder, const uint8_t* output, uint32_t count, uint16_t lastByte) {
  uint8_t* const second = decoder.window + WINDOW_SIZE;
  if (count <= WINDOW_SIZE) {
    std::memcpy(second, output, count);
  } else {
    // The last turn, partly written, at the start; the turn before it after.
    const uint32_t written = count % WINDOW_SIZE;
    const uint8_t* lastTurn = output + (count - written);
    std::memcpy(second, lastTurn, written);
    std::memcpy(second + written, lastTurn - WINDOW_SIZE + written, WINDOW_SIZE - written);
  }
  decoder.lastByte = lastByte;
}
