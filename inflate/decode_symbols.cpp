// The symbols of a Huffman block: literals, matches and the end of block.
//
// This is where the time goes, so there are two loops over the same format.
// The fast loop runs while the window has room for the longest match and
// the current input piece has a few words left: it keeps a 64-bit
// bit buffer, refilled with one 8-byte load that always leaves 56 bits or
// more (enough for any match: 15 + 5 + 15 + 13 = 48 bits, or five literals
// from the literal root, which is at most 9 bits wide), reads each table
// entry as one word, never passes the window's end and copies matches by
// words.
// The careful loop decodes one symbol at a time, fetching input a byte at a
// time only as far as the next lookup needs it and passing the window on
// the moment it fills; it covers the end of each input piece, the end of
// the window and the end of the stream, where the exhausted input must be
// met exactly as the format's one lookahead byte allows. Both loops end a
// block at the same symbol with the same result and the same window.
#include <cstddef>
#include <cstring>

#include "inflate/decoder.h"
#include "inflate/inflate.h"

namespace {

// A code's tables, listed by number so that a link's number finds its
// sub-table at once. A complete code opens a table only for a code that is
// longer than the tables above it, so a code has at most one table per
// symbol and one root; the codes the decoder accepts incomplete (a single
// 1-bit code, the fixed distance code) have a root alone.
constexpr uint16_t MAX_LITERAL_TABLES = 288 + 1;
constexpr uint16_t MAX_DISTANCE_TABLES = 30 + 1;

// What a code without codes decodes to: an invalid entry at width 0.
const HuffmanEntry NO_CODE[1] = {MakeEntry(TAG_INVALID, 0, 0)};

// Outcomes of a loop besides the block's result.
constexpr int SYMBOL_DONE = -1;  // carry on with the next symbol
constexpr int FAST_STOPPED = -2;  // the fast loop ran out of window room or input

// The window proper is followed by 8 spare bytes, which lets a word copy
// ending at the window's end read and write a little past it.
static_assert(WINDOW_BLOCK_SIZE >= WINDOW_SIZE + 8, "word copies need 8 spare bytes after the window");

inline uint64_t LoadWord(const uint8_t* p) {
  uint64_t word;
  std::memcpy(&word, p, sizeof word);
  return word;
}

inline void StoreWord(uint8_t* p, uint64_t word) { std::memcpy(p, &word, sizeof word); }

// ---------------------------------------------------------------------------
// Matches
// ---------------------------------------------------------------------------

// Copies words from in to out until out reaches end (passing it by up to 7
// bytes). Each word is read before it is written, and read only from bytes
// the copy has already written (source 8 or more behind) or will not write
// (source ahead), so overlapping copies come out byte for byte.
inline void CopyWords(uint8_t* out, const uint8_t* in, const uint8_t* end) {
  do {
    StoreWord(out, LoadWord(in));
    out += 8;
    in += 8;
  } while (out < end);
}

// Copies a match to out, whose window has room for it, from in, which is
// behind it, or ahead of it when the source lies in the previous turn of the
// window; the source does not pass the window's end either. Words are copied
// whole, so the copy writes up to 7 bytes past the match; those 8 bytes are
// saved first and put back, because the window there still holds the bytes
// of one turn ago, which a later match may copy.
inline void CopyMatch(uint8_t* out, const uint8_t* in, unsigned length) {
  uint8_t* const end = out + length;
  const uint64_t after = LoadWord(end);
  // 1 to 7 when the source is that close behind; far larger when it is
  // ahead (the difference wraps), 0 at distance 32768.
  const size_t step = static_cast<size_t>(out - in);
  if (step - 1 < 7) {
    if (step == 1) {
      const uint64_t repeated = *in * UINT64_C(0x0101010101010101);
      do {
        StoreWord(out, repeated);
        out += 8;
      } while (out < end);
    } else {
      // A pattern shorter than a word: each word read starts a step back
      // and has its first `step` bytes right; the rest is written again
      // by the next word.
      do {
        StoreWord(out, LoadWord(out - step));
        out += step;
      } while (out < end);
    }
  } else {
    CopyWords(out, in, end);
  }
  StoreWord(end, after);
}

// CopyMatch for a source `distance` behind in this turn of the window, the
// fast loop's common case: with the distance at hand, telling a word-wide
// source from a close one takes one compare.
inline void CopyMatchBehind(uint8_t* out, size_t distance, unsigned length) {
  if (distance < 8) [[unlikely]] {
    CopyMatch(out, out - distance, length);
    return;
  }
  uint8_t* const end = out + length;
  const uint64_t after = LoadWord(end);
  CopyWords(out, out - distance, end);
  StoreWord(end, after);
}

// The general copy: in pieces that end where either position meets the
// window's end, passing the window on when it fills. Each piece is a copy
// CopyMatch can make: its ends are inside the window proper.
void CopyMatchCarefully(Decoder& d, unsigned distance, unsigned length) {
  uint8_t* const window = d.window;
  unsigned to = d.windowPos;
  unsigned from = (to - distance) & (WINDOW_SIZE - 1);
  while (length > 0) {
    unsigned piece = WINDOW_SIZE - (from > to ? from : to);
    if (piece > length) piece = length;
    CopyMatch(window + to, window + from, piece);
    length -= piece;
    to += piece;
    from = (from + piece) & (WINDOW_SIZE - 1);
    if (to == WINDOW_SIZE) {
      d.windowPos = to;
      FlushWindow(d, WINDOW_SIZE);
      to = 0;
    }
  }
  d.windowPos = to;
}

// ---------------------------------------------------------------------------
// The careful loop
// ---------------------------------------------------------------------------

// Reads one code through its tables, fetching bytes as each lookup needs
// them. False for an invalid code or a stream cut short.
bool ReadCode(Decoder& d, HuffmanEntry* const* tables, unsigned width, HuffmanEntry* entry) {
  if (!EnsureBits(d, width)) return false;
  HuffmanEntry e = tables[0][d.bitBuffer & BIT_MASK[width]];
  while (IsLink(e)) {
    DropBits(d, EntryCodeBits(e));
    width = LinkWidth(e);
    if (!EnsureBits(d, width)) return false;
    e = tables[EntryData(e)][d.bitBuffer & BIT_MASK[width]];
  }
  if (EntryTag(e) == TAG_INVALID) return false;
  DropBits(d, EntryCodeBits(e));
  *entry = e;
  return true;
}

int DecodeSymbolCarefully(Decoder& d, HuffmanEntry* const* literal, unsigned literalBits,
                          HuffmanEntry* const* distance, unsigned distanceBits) {
  HuffmanEntry e;
  if (!ReadCode(d, literal, literalBits, &e)) return DECODE_DAMAGED;
  if (IsLiteral(e)) {
    PutByte(d, static_cast<uint8_t>(EntryData(e)));
    return SYMBOL_DONE;
  }
  if (EntryTag(e) == TAG_END_OF_BLOCK) return DECODE_OK;
  unsigned extra;
  if (!ReadBits(d, EntryTag(e), &extra)) return DECODE_DAMAGED;
  const unsigned length = EntryData(e) + extra;
  if (!ReadCode(d, distance, distanceBits, &e) || !ReadBits(d, EntryTag(e), &extra)) return DECODE_DAMAGED;
  CopyMatchCarefully(d, EntryData(e) + extra, length);
  return SYMBOL_DONE;
}

// ---------------------------------------------------------------------------
// The fast loop
// ---------------------------------------------------------------------------

// Follows a link through the sub-tables to a symbol's entry (or an invalid
// one), which it returns with the bits of the links added to its own. Kept
// out of line, and away from the caller's bit buffer, which would otherwise
// live in memory: most codes are resolved by their root entry.
[[gnu::noinline]] HuffmanEntry FollowLinks(HuffmanEntry e, HuffmanEntry* const* tables, uint64_t bits) {
  unsigned linkBits = 0;
  do {
    bits >>= EntryCodeBits(e);
    linkBits += EntryCodeBits(e);
    e = tables[EntryData(e)][bits & BIT_MASK[LinkWidth(e)]];
  } while (IsLink(e));
  // A code has at most 15 bits: the sum stays inside the entry's low byte.
  return e + linkBits;
}

// Drops the bits of a resolved entry's code. The fast loop's bit count is
// the low byte of `count` (see there), so the whole entry is subtracted: one
// instruction fewer a code.
inline void DropCode(HuffmanEntry e, uint64_t& bits, unsigned& count) {
  bits >>= EntryCodeBits(e);
  count -= e;
}

// Symbols are decoded while the window has room for four literals and the
// longest match, and the input piece holds the two refills a symbol may
// take: each loads 8 bytes and moves on by at most 7, so two read at most
// 15 bytes. The fewer bytes left to the careful loop at the end of each
// piece, the better.
constexpr unsigned FAST_WINDOW_LIMIT = WINDOW_SIZE - MAX_MATCH - 4;
constexpr ptrdiff_t FAST_INPUT_LIMIT = 16;
// The most a match needs after its length code: length extra bits,
// distance code, distance extra bits.
constexpr unsigned MATCH_TAIL_BITS = 5 + 15 + 13;
// Entries at or above this one, once resolved, end the block: the end of
// block itself or an invalid code.
constexpr HuffmanEntry FIRST_ENDING_ENTRY = MakeEntry(TAG_INVALID, 0, 0);
static_assert(TAG_INVALID + 1 == TAG_END_OF_BLOCK && TAG_END_OF_BLOCK < TAG_LINK,
              "the fast loop tells the tags apart by order");

int DecodeSymbolsFast(Decoder& d, HuffmanEntry* const* literal, unsigned literalBits, HuffmanEntry* const* distance,
                      unsigned distanceBits) {
  uint8_t* const window = d.window;
  const uint8_t* in = d.inputPtr;
  const uint8_t* const inStart = in;
  const uint8_t* const inEnd = in + d.inputCount;
  const uint8_t* const inLimit = inEnd - FAST_INPUT_LIMIT;
  uint64_t bits = d.bitBuffer;
  // The number of valid bits is count's low byte (never above 63): the bits
  // above it are whatever subtracting whole entries left there, and every
  // read of the count masks them off.
  unsigned count = d.bitCount;
  uint8_t* out = window + d.windowPos;
  uint8_t* const outLimit = window + FAST_WINDOW_LIMIT;
  // The roots apart from the lists: a store into the window may alias a
  // list, not a root held in a register.
  const HuffmanEntry* const literalRoot = literal[0];
  const HuffmanEntry* const distanceRoot = distance[0];
  const unsigned literalMask = BIT_MASK[literalBits];
  const unsigned distanceMask = BIT_MASK[distanceBits];
  int status = FAST_STOPPED;

  // Fills the buffer to 56 bits or more with whole bytes. Bits above the
  // count may come in too: they are the next bytes' own bits, which the
  // next refill ORs in again at the same places. So after a refill to c
  // bits and the use of some, the buffer holds 64 - c more valid bits than
  // its count says.
  auto refill = [&]() {
    bits |= LoadLittleEndian(in) << (count & 63);
    in += (63 - (count & 63)) >> 3;
    count |= 56;
  };

  // The root entry of the next literal/length code is looked up as soon as
  // its bits are known, so that the lookup overlaps the work before it (a
  // match copy above all). Its index needs 9 valid bits: every path leaves
  // 8 or more counted, and so at least 9 valid.
  // Drops a literal's code, stores it and looks up the next code's root
  // entry.
  auto putLiteral = [&](HuffmanEntry literalEntry) {
    DropCode(literalEntry, bits, count);
    *out++ = static_cast<uint8_t>(EntryData(literalEntry));
    return literalRoot[bits & literalMask];
  };

  refill();
  HuffmanEntry next = literalRoot[bits & literalMask];
  while (out <= outLimit && in <= inLimit) {
    refill();
    HuffmanEntry e = next;
    // A run of literals from the root, five at most: a root entry's code
    // has no more bits than the root's width, at most 9, so four of them
    // and any code after them (up to 15 bits) take at most 51 of the
    // refill's 56 bits.
    if (IsLiteral(e)) {
      e = putLiteral(e);
      if (IsLiteral(e)) {
        e = putLiteral(e);
        if (IsLiteral(e)) {
          e = putLiteral(e);
          if (IsLiteral(e)) {
            e = putLiteral(e);
            if (IsLiteral(e)) {
              next = putLiteral(e);
              continue;
            }
          }
        }
      }
    }
    // Not a literal from the root: a length, or else (one compare tells
    // them from the lengths, and they are rare) a link, the end of block or
    // an invalid code.
    if (e >= FIRST_ENDING_ENTRY) [[unlikely]] {
      if (e >= FIRST_LINK_ENTRY) {
        e = FollowLinks(e, literal, bits);
        if (IsLiteral(e)) {
          DropCode(e, bits, count);
          *out++ = static_cast<uint8_t>(EntryData(e));
          next = literalRoot[bits & literalMask];
          continue;
        }
      }
      if (e >= FIRST_ENDING_ENTRY) {
        DropCode(e, bits, count);
        status = EntryTag(e) == TAG_END_OF_BLOCK ? DECODE_OK : DECODE_DAMAGED;
        break;
      }
    }
    DropCode(e, bits, count);

    if ((count & 0xFF) < MATCH_TAIL_BITS) refill();
    unsigned length = EntryData(e);
    unsigned extraBits = EntryTag(e);
    // The short lengths, most matches on small files, have no extra bits.
    if (extraBits != 0) {
      length += static_cast<unsigned>(bits) & BIT_MASK[extraBits];
      bits >>= extraBits;
      count -= extraBits;
    }
    // A distance code has no literals: any entry above the invalid one is a
    // link. Links and invalid codes share the one compare.
    e = distanceRoot[bits & distanceMask];
    if (e >= FIRST_ENDING_ENTRY) [[unlikely]] {
      if (e >= FIRST_LINK_ENTRY) e = FollowLinks(e, distance, bits);
      if (EntryTag(e) == TAG_INVALID) {
        DropCode(e, bits, count);
        status = DECODE_DAMAGED;
        break;
      }
    }
    DropCode(e, bits, count);
    extraBits = EntryTag(e);
    const unsigned dist = EntryData(e) + (static_cast<unsigned>(bits) & BIT_MASK[extraBits]);
    bits >>= extraBits;
    count -= extraBits;
    next = literalRoot[bits & literalMask];

    // Behind in this turn of the window (on small files, always), or in the
    // previous turn and ahead.
    const unsigned w = static_cast<unsigned>(out - window);
    if (dist <= w) [[likely]] {
      CopyMatchBehind(out, dist, length);
    } else {
      const unsigned from = w - dist + WINDOW_SIZE;
      if (from + length > WINDOW_SIZE) {
        // The source wraps, and the copy may fill the window and pass it on.
        d.windowPos = w;
        CopyMatchCarefully(d, dist, length);
        out = window + d.windowPos;
        continue;
      }
      CopyMatch(out, window + from, length);
    }
    out += length;
  }

  // Hand back the whole bytes fetched ahead of need, as far as they came
  // from this piece, so that the careful loop goes on from the same byte.
  count &= 0xFF;
  size_t unused = count >> 3;
  if (unused > static_cast<size_t>(in - inStart)) unused = static_cast<size_t>(in - inStart);
  in -= unused;
  count -= static_cast<unsigned>(unused) * 8;
  bits &= (static_cast<uint64_t>(1) << count) - 1;
  if (in != inStart) d.lastByte = in[-1];
  d.inputPtr = in;
  d.inputCount = static_cast<unsigned>(inEnd - in);
  d.bitBuffer = bits;
  d.bitCount = count;
  d.windowPos = static_cast<unsigned>(out - window);
  return status;
}

}  // namespace

uint16_t DecodeSymbols(Decoder& d, HuffmanEntry* literal, HuffmanEntry* distance, unsigned literalBits,
                       unsigned distanceBits) {
  HuffmanEntry* literalTables[MAX_LITERAL_TABLES];
  HuffmanEntry* distanceTables[MAX_DISTANCE_TABLES];
  if (literal == nullptr) {
    literalTables[0] = const_cast<HuffmanEntry*>(NO_CODE);
  } else if (ListHuffmanTables(literal, literalTables, MAX_LITERAL_TABLES) > MAX_LITERAL_TABLES) {
    return DECODE_DAMAGED;
  }
  if (distance == nullptr) {
    distanceTables[0] = const_cast<HuffmanEntry*>(NO_CODE);
  } else if (ListHuffmanTables(distance, distanceTables, MAX_DISTANCE_TABLES) > MAX_DISTANCE_TABLES) {
    return DECODE_DAMAGED;
  }

  for (;;) {
    // The fast loop counts on a literal root no wider than 9 bits, which
    // every literal/length code the builder accepts has (a complete code
    // has codes of 9 bits or fewer); the careful loop takes any other.
    if (d.windowPos <= FAST_WINDOW_LIMIT && d.inputCount >= FAST_INPUT_LIMIT && literalBits <= LITERAL_LOOKUP_BITS) {
      const int status = DecodeSymbolsFast(d, literalTables, literalBits, distanceTables, distanceBits);
      if (status != FAST_STOPPED) return static_cast<uint16_t>(status);
      if (d.windowPos == WINDOW_SIZE) {
        FlushWindow(d, WINDOW_SIZE);
        d.windowPos = 0;
        continue;
      }
    }
    const int status = DecodeSymbolCarefully(d, literalTables, literalBits, distanceTables, distanceBits);
    if (status != SYMBOL_DONE) return static_cast<uint16_t>(status);
  }
}
