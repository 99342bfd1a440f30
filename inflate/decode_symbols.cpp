// The symbols of a Huffman block: literals, matches and the end of block.
//
// This is where the time goes, so there are two loops over the same format.
// The fast loop runs while the turn of the window has room for a byte and
// the current input piece has a few words left: it keeps a 64-bit
// bit buffer, refilled with one 8-byte load that always leaves 56 bits or
// more (enough for three literals from a root of up to 11 bits and the
// lookup after them, or a length; a distance refills again when it may need
// to), takes each table entry with one load and one shift (a code and its
// extra bits together) and copies matches by whole words. The symbol that
// fills a turn it writes whole, past the turn's end (into the next turn's
// place, or the spare bytes after the ring), and stops: the turn is passed
// on then, before anything else is read or written, as the careful loop
// would have passed it the moment it filled.
// The careful loop decodes one symbol at a time, fetching input a byte at a
// time only as far as the next lookup needs it and passing the window on
// the moment it fills; it covers the end of each input piece, the end of
// the window and the end of the stream, where the exhausted input must be
// met exactly as the format's one lookahead byte allows. Both loops end a
// block at the same symbol with the same result and the same window.
#include <cstddef>
#include <cstring>
#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>
#endif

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

inline uint64_t LoadWord(const uint8_t* p) {
  uint64_t word;
  std::memcpy(&word, p, sizeof word);
  return word;
}

inline void StoreWord(uint8_t* p, uint64_t word) { std::memcpy(p, &word, sizeof word); }

// ---------------------------------------------------------------------------
// Matches
// ---------------------------------------------------------------------------
//
// A match is copied by whole words, five of them before the first test, so
// most matches take no loop at all: the copy runs up to COPY_OVERRUN bytes
// past its end, where the window holds nothing a distance can reach (see
// RING_SIZE in decoder.h).

// Copies words from in to out until out reaches end. Each word is read
// before it is written, and read only from bytes the copy has already
// written (source 8 or more behind) or does not write (source in the other
// window), so overlapping copies come out byte for byte.
inline void CopyWords(uint8_t* out, const uint8_t* in, unsigned length) {
  uint8_t* const end = out + length;
  StoreWord(out, LoadWord(in));
  StoreWord(out + 8, LoadWord(in + 8));
  StoreWord(out + 16, LoadWord(in + 16));
  StoreWord(out + 24, LoadWord(in + 24));
  StoreWord(out + 32, LoadWord(in + 32));
  if (length <= 40) return;
  out += 40;
  in += 40;
  do {
    StoreWord(out, LoadWord(in));
    out += 8;
    in += 8;
  } while (out < end);
}

// Copies a match whose source is `distance` bytes behind out in the ring.
inline void CopyBehind(uint8_t* out, size_t distance, unsigned length) {
  if (distance >= 8) [[likely]] {
    CopyWords(out, out - distance, length);
    return;
  }
  uint8_t* const end = out + length;
  if (distance == 1) {
    const uint64_t repeated = out[-1] * UINT64_C(0x0101010101010101);
    do {
      StoreWord(out, repeated);
      out += 8;
    } while (out < end);
    return;
  }
  // A pattern shorter than a word: each word read starts a distance back
  // and has its first `distance` bytes right; the rest is written again by
  // the next word.
  do {
    StoreWord(out, LoadWord(out - distance));
    out += distance;
  } while (out < end);
}

// The general copy: in pieces that end where the destination meets the end
// of its turn, passing the turn on, or the source meets the end of the ring.
// A piece's source is behind it, or (wrapped round the ring) in the other
// window, apart from it.
void CopyMatchCarefully(Decoder& d, unsigned distance, unsigned length) {
  uint8_t* const window = d.window;
  unsigned to = d.windowPos;
  unsigned from = (to - distance) & (RING_SIZE - 1);
  while (length > 0) {
    const unsigned turnEnd = TurnStart(to) + WINDOW_SIZE;
    unsigned piece = length;
    if (piece > turnEnd - to) piece = turnEnd - to;
    if (piece > RING_SIZE - from) piece = RING_SIZE - from;
    if (from < to) {
      CopyBehind(window + to, distance, piece);
    } else {
      CopyWords(window + to, window + from, piece);
    }
    length -= piece;
    to += piece;
    from = (from + piece) & (RING_SIZE - 1);
    if (to == turnEnd) {
      d.windowPos = to;
      PassFullTurn(d);
      to = d.windowPos;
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

// Follows a link, whose own bits the caller has dropped, through the
// sub-tables to a symbol's entry (or an invalid one), which it returns as
// if read from the table the link stands in: the bits of any further links
// are added to its code's bits and to those it drops. Kept out of line, and
// away from the caller's bit buffer, which would otherwise live in memory:
// most codes are resolved by their root entry.
[[gnu::noinline]] HuffmanEntry FollowLinks(HuffmanEntry link, HuffmanEntry* const* tables, uint64_t bits) {
  unsigned linkBits = 0;
  HuffmanEntry e = tables[EntryData(link)][bits & BIT_MASK[LinkWidth(link)]];
  while (IsLink(e)) {
    bits >>= EntryDropBits(e);
    linkBits += EntryDropBits(e);
    e = tables[EntryData(e)][bits & BIT_MASK[LinkWidth(e)]];
  }
  // A code has at most 15 bits, so both sums stay inside their fields.
  return e + linkBits * 0x101;
}

// Copies a match to out in the fast loop and returns the end of it. The
// source is behind in the ring, or, from the first window, at the end of
// the second: chosen without a branch, which text would mispredict. A
// source that is too close for word copies, or that wraps round the end of
// the ring, takes the general copy. The destination is far enough from its
// turn's end for the whole match, so no copy passes a turn on.
inline uint8_t* PlaceMatch(Decoder& d, uint8_t* const window, uint8_t* out, unsigned dist, unsigned length) {
  const uint8_t* from = out - dist;
  if (from < window) from += RING_SIZE;
  if (dist >= 8 && from + length <= window + RING_SIZE) [[likely]] {
    CopyWords(out, from, length);
  } else if (from < out) {
    CopyBehind(out, dist, length);
  } else {
    d.windowPos = static_cast<unsigned>(out - window);
    CopyMatchCarefully(d, dist, length);
    return window + d.windowPos;
  }
  return out + length;
}

// The fast loops index the roots with constant masks: every root is
// exactly as wide as inflate.h's lookup widths.
constexpr unsigned LITERAL_MASK = (1u << LITERAL_LOOKUP_BITS) - 1;
constexpr unsigned DISTANCE_MASK = (1u << DISTANCE_LOOKUP_BITS) - 1;

// The fast loop decodes symbols while the turn has room for a byte, and the
// input piece holds the two refills a turn of the loop may take: each loads
// 8 bytes and moves on by at most 7, so two read at most 15 bytes. The fewer
// bytes left to the careful loop at the end of each piece, the better. The
// tail after it, which never passes a turn's end, needs room for three
// literals and the longest match.
constexpr unsigned TAIL_WINDOW_LIMIT = WINDOW_SIZE - MAX_MATCH - 3;  // from the turn's start
constexpr ptrdiff_t FAST_INPUT_LIMIT = 16;
// The literal/length root's width: three literals and the lookup of the
// code after them fit one refill's 56 bits.
constexpr unsigned FAST_LITERAL_BITS = LITERAL_LOOKUP_BITS;
static_assert(4 * FAST_LITERAL_BITS <= 56, "three literals and a lookup per refill");
// The bits a distance takes at most (code and extra bits), and then the
// root lookup of the next literal/length code: a refill first when fewer
// are there.
constexpr unsigned DISTANCE_AND_NEXT_BITS = 15 + 13 + FAST_LITERAL_BITS;
// The most one symbol takes: a length code and its extra bits, a distance
// code and its extra bits.
constexpr unsigned TAIL_SYMBOL_BITS = 15 + 5 + 15 + 13;

// The fast loop's body, compiled into each of the loops below.
[[gnu::always_inline]] inline int FastLoop(Decoder& d, HuffmanEntry* const* literal, HuffmanEntry* const* distance) {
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
  uint8_t* const turnEnd = window + TurnStart(d.windowPos) + WINDOW_SIZE;
  // The roots apart from the lists: a store into the window may alias a
  // list, not a root held in a register.
  const HuffmanEntry* const literalRoot = literal[0];
  const HuffmanEntry* const distanceRoot = distance[0];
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
  // Takes an entry: drops its bits (code and extra bits at once) and gives
  // the buffer as it was, from which a length or distance reads its extra
  // bits.
  auto take = [&](HuffmanEntry e) {
    const uint64_t before = bits;
    bits >>= static_cast<uint8_t>(e);
    count -= e;
    return before;
  };
  // The extra bits of a length or distance entry taken from `before`: they
  // follow its code's bits.
  auto extraOf = [](uint64_t before, HuffmanEntry e) {
    return static_cast<unsigned>((before & ((static_cast<uint64_t>(1) << EntryDropBits(e)) - 1)) >> ((e >> 8) & 0xF));
  };
  // Each turn of the loop begins with 56 bits or more counted and the root
  // entry of the next literal/length code looked up: every lookup is made
  // as soon as its bits are known, before any refill, so that it overlaps
  // the work before it (a match copy above all) and no refill lies on the
  // chain from one entry to the next.
  refill();
  HuffmanEntry e = literalRoot[bits & LITERAL_MASK];
  while (out < turnEnd && in <= inLimit) {
    uint64_t before = take(e);
    // Up to three literals from the root: their codes and the lookup after
    // them take at most 4 * 11 of the 56 bits.
    if (IsLiteral(e)) {
      *out++ = static_cast<uint8_t>(EntryData(e));
      e = literalRoot[bits & LITERAL_MASK];
      before = take(e);
      if (IsLiteral(e)) {
        *out++ = static_cast<uint8_t>(EntryData(e));
        e = literalRoot[bits & LITERAL_MASK];
        before = take(e);
        if (IsLiteral(e)) {
          *out++ = static_cast<uint8_t>(EntryData(e));
          e = literalRoot[bits & LITERAL_MASK];
          refill();
          continue;
        }
      }
    }
    // Not a literal from the root: a length, or (rarely) a link, the end of
    // block or an invalid code.
    if (IsExceptional(e)) [[unlikely]] {
      if (IsLink(e)) {
        e = FollowLinks(e, literal, bits);
        before = take(e);
        if (IsLiteral(e)) {
          *out++ = static_cast<uint8_t>(EntryData(e));
          e = literalRoot[bits & LITERAL_MASK];
          refill();
          continue;
        }
      }
      if (IsExceptional(e)) {
        status = e & ENTRY_END ? DECODE_OK : DECODE_DAMAGED;
        break;
      }
    }
    const unsigned length = EntryData(e) + extraOf(before, e);

    // Two literals and a length leave 14 bits or more: enough for the
    // distance root. Then a refill if the distance and the next lookup may
    // need more.
    e = distanceRoot[bits & DISTANCE_MASK];
    if ((count & 0xFF) < DISTANCE_AND_NEXT_BITS) refill();
    // A distance code has no literals and no end: anything exceptional is a
    // link or an invalid code.
    if (IsExceptional(e)) [[unlikely]] {
      if (IsLink(e)) {
        take(e);
        e = FollowLinks(e, distance, bits);
      }
      if (IsExceptional(e)) {
        take(e);
        status = DECODE_DAMAGED;
        break;
      }
    }
    before = take(e);
    const unsigned dist = EntryData(e) + extraOf(before, e);
    e = literalRoot[bits & LITERAL_MASK];
    refill();

    out = PlaceMatch(d, window, out, dist, length);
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

// The fast loop for any processor of the architecture, and, on x86, for one
// with BMI2, whose shifts by a count in any register and extraction of the
// low bits (a code's extra bits) take the shifting and masking of every
// entry out of the chain through the count register: a sixth faster on
// text. The processor is asked once.
int DecodeSymbolsFast(Decoder& d, HuffmanEntry* const* literal, HuffmanEntry* const* distance) {
  return FastLoop(d, literal, distance);
}

#if defined(__x86_64__) || defined(__i386__)
[[gnu::target("bmi2")]] int DecodeSymbolsFastBmi2(Decoder& d, HuffmanEntry* const* literal,
                                                  HuffmanEntry* const* distance) {
  return FastLoop(d, literal, distance);
}

bool ProcessorHasBmi2() {
#ifdef KORVEX_FAST_LOOP_WITHOUT_BMI2
  return false;
#else
  unsigned a, b, c, dx;
  return __get_cpuid_count(7, 0, &a, &b, &c, &dx) && (b & bit_BMI2) != 0;
#endif
}

int DecodeSymbolsFastest(Decoder& d, HuffmanEntry* const* literal, HuffmanEntry* const* distance) {
  static const bool bmi2 = ProcessorHasBmi2();
  return bmi2 ? DecodeSymbolsFastBmi2(d, literal, distance) : DecodeSymbolsFast(d, literal, distance);
}
#else
int DecodeSymbolsFastest(Decoder& d, HuffmanEntry* const* literal, HuffmanEntry* const* distance) {
  return DecodeSymbolsFast(d, literal, distance);
}
#endif

// Near the end of an input piece, where the fast loop stops, symbols are
// still decoded one at a time while the bits in the buffer and the rest of
// the piece are enough for any symbol: the buffer is filled a byte at a
// time, and the careful loop is left only the last few bytes, where a
// symbol may need the next piece. Kept apart from the fast loop, whose
// registers it would otherwise crowd.
[[gnu::noinline]] int DecodeSymbolsTail(Decoder& d, HuffmanEntry* const* literal, HuffmanEntry* const* distance) {
  uint8_t* const window = d.window;
  const uint8_t* in = d.inputPtr;
  const uint8_t* const inEnd = in + d.inputCount;
  uint64_t bits = d.bitBuffer;
  unsigned count = d.bitCount;
  uint8_t* out = window + d.windowPos;
  uint8_t* const outLimit = window + TurnStart(d.windowPos) + TAIL_WINDOW_LIMIT;
  const HuffmanEntry* const literalRoot = literal[0];
  const HuffmanEntry* const distanceRoot = distance[0];
  int status = FAST_STOPPED;
  // As in the fast loop; the bits above the count are 0 here.
  auto take = [&](HuffmanEntry e) {
    const uint64_t before = bits;
    bits >>= static_cast<uint8_t>(e);
    count -= EntryDropBits(e);
    return before;
  };
  auto extraOf = [](uint64_t before, HuffmanEntry e) {
    return static_cast<unsigned>((before & ((static_cast<uint64_t>(1) << EntryDropBits(e)) - 1)) >> ((e >> 8) & 0xF));
  };

  while (out <= outLimit) {
    while (count <= 56 && in < inEnd) {
      bits |= static_cast<uint64_t>(*in++) << count;
      count += 8;
    }
    if (count < TAIL_SYMBOL_BITS) break;
    HuffmanEntry e = literalRoot[bits & LITERAL_MASK];
    uint64_t before = take(e);
    if (IsExceptional(e)) [[unlikely]] {
      if (IsLink(e)) {
        e = FollowLinks(e, literal, bits);
        before = take(e);
      }
      if (IsExceptional(e)) {
        status = e & ENTRY_END ? DECODE_OK : DECODE_DAMAGED;
        break;
      }
    }
    if (IsLiteral(e)) {
      *out++ = static_cast<uint8_t>(EntryData(e));
      continue;
    }
    const unsigned length = EntryData(e) + extraOf(before, e);
    e = distanceRoot[bits & DISTANCE_MASK];
    if (IsExceptional(e)) [[unlikely]] {
      if (IsLink(e)) {
        take(e);
        e = FollowLinks(e, distance, bits);
      }
      if (IsExceptional(e)) {
        take(e);
        status = DECODE_DAMAGED;
        break;
      }
    }
    before = take(e);
    out = PlaceMatch(d, window, out, EntryData(e) + extraOf(before, e), length);
  }

  // Whole bytes fetched ahead of need go back, as after the fast loop.
  const unsigned unused = count >> 3;
  in -= unused;
  count -= unused * 8;
  bits &= (static_cast<uint64_t>(1) << count) - 1;
  if (in != d.inputPtr) d.lastByte = in[-1];
  d.inputCount -= static_cast<unsigned>(in - d.inputPtr);
  d.inputPtr = in;
  d.bitBuffer = bits;
  d.bitCount = count;
  d.windowPos = static_cast<unsigned>(out - window);
  return status;
}

// After the fast loop wrote past the end of the turn it was in: passes the
// turn on, and moves the bytes past it into the next turn's place, which at
// the end of the ring is its start. A write that leaves by an exception
// leaves the window as the careful loop would have (SettleWindow looks no
// further than the turn's end).
void PassTurnAndOverrun(Decoder& d, unsigned turnEnd) {
  const unsigned overrun = d.windowPos - turnEnd;
  d.windowPos = turnEnd;
  PassFullTurn(d);
  if (d.windowPos == 0) std::memcpy(d.window, d.window + RING_SIZE, overrun);
  d.windowPos += overrun;
}

}  // namespace

uint16_t DecodeSymbols(Decoder& d, HuffmanEntry* literal, HuffmanEntry* distance, unsigned literalBits,
                       unsigned distanceBits) {
  HuffmanEntry* literalTables[MAX_LITERAL_TABLES];
  HuffmanEntry* distanceTables[MAX_DISTANCE_TABLES];
  // A block of literals alone may have no distance code: the fast loops,
  // which index a full-width root, get one of invalid entries.
  HuffmanEntry noDistance[DISTANCE_MASK + 1];
  if (literal == nullptr) {
    literalTables[0] = const_cast<HuffmanEntry*>(NO_CODE);
  } else if (ListHuffmanTables(literal, literalTables, MAX_LITERAL_TABLES) > MAX_LITERAL_TABLES) {
    return DECODE_DAMAGED;
  }
  if (distance == nullptr) {
    for (HuffmanEntry& e : noDistance) e = NO_CODE[0];
    distanceTables[0] = noDistance;
  } else if (ListHuffmanTables(distance, distanceTables, MAX_DISTANCE_TABLES) > MAX_DISTANCE_TABLES) {
    return DECODE_DAMAGED;
  }

  for (;;) {
    // A code without codes (none has a root) is left to the careful loop.
    if (d.inputCount >= FAST_INPUT_LIMIT && literal != nullptr) {
      const unsigned turnEnd = TurnStart(d.windowPos) + WINDOW_SIZE;
      int status = DecodeSymbolsFastest(d, literalTables, distanceTables);
      if (d.windowPos >= turnEnd) {
        // Whatever else stopped the loop, the turn filled first.
        PassTurnAndOverrun(d, turnEnd);
      } else if (status == FAST_STOPPED && d.windowPos - TurnStart(d.windowPos) <= TAIL_WINDOW_LIMIT) {
        // Stopped by the end of the input piece.
        status = DecodeSymbolsTail(d, literalTables, distanceTables);
      }
      if (status != FAST_STOPPED) return static_cast<uint16_t>(status);
    }
    const int status = DecodeSymbolCarefully(d, literalTables, literalBits, distanceTables, distanceBits);
    if (status != SYMBOL_DONE) return static_cast<uint16_t>(status);
  }
}
