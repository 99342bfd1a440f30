// Huffman decoding tables: from a list of code lengths to lookup tables.
//
// A deflate code is given by the length of each symbol's code (RFC 1951,
// section 3.2.2). The decoder reads a code by indexing a root table with the
// next lookupBits input bits, the first bit read as the least significant
// index bit. A code no longer than the root's width fills every root entry
// whose low bits are its own; a longer one is reached through a link entry
// to a sub-table, indexed by the bits that follow, and so on down.
//
// Each table has a block of its own from the local heap. An entry's data is
// 16 bits (the entry format, inflate.h), too few for an address, so a block
// begins with a header that holds the address of the next block of the same
// code, and a link names its sub-table by the sub-table's number in that
// chain (the root is 0). The blocks are chained in the order they were made, which is the order
// the numbers are given in; FreeHuffmanTable walks the chain, and the
// decoder lists it once per block to follow links by number.
//
// Codes that leave bit patterns unused (incomplete codes) are completed with
// placeholder codes of the longest length, which become TAG_INVALID entries:
// every pattern then leads somewhere, and the decoder meets unused ones as
// invalid entries instead of holes.
#include <cstring>

#include "inflate/inflate.h"
#include "platform/winapi.h"

namespace {

// Codes have at most 15 bits (the code-length alphabet has no greater
// length), so a code has at most 16 levels of tables even at width 1.
constexpr unsigned MAX_CODE_BITS = 15;
// The largest alphabet: the fixed literal/length code's 288 symbols.
constexpr unsigned MAX_SYMBOLS = 288;

// What precedes the entries of every table block.
struct TableHeader {
  HuffmanEntry* next;  // the next table of the code, or none
};

TableHeader* HeaderOf(HuffmanEntry* table) {
  return reinterpret_cast<TableHeader*>(reinterpret_cast<char*>(table) - sizeof(TableHeader));
}

// A block of a header and 2^width entries; its table, or none. The entries
// are not cleared: the builder writes every one of them (the code is
// completed first), so zeroing them would only cost time on every block.
HuffmanEntry* AllocateTable(unsigned width, const TableMemory* memory) {
  const uint32_t bytes = static_cast<uint32_t>(sizeof(TableHeader) + (sizeof(HuffmanEntry) << width));
  char* block = static_cast<char*>(memory ? memory->allocate(memory->context, bytes)
                                          : LocalAlloc(LMEM_FIXED, static_cast<UINT>(bytes)));
  if (block == nullptr) return nullptr;
  reinterpret_cast<TableHeader*>(block)->next = nullptr;
  return reinterpret_cast<HuffmanEntry*>(block + sizeof(TableHeader));
}

// Extends the part of a table that is filled in, its first *filled entries,
// to its first `size` (a power of 2, as *filled is). An entry for a code r
// bits long (counted from the table's first bit) belongs at every 2^r-th
// place from its own, so doubling the filled part repeats each entry at
// exactly those places: the builder writes each code's entry once, into a
// part just long enough for its length, instead of at all its places.
// Places whose codes are still to come get copies of places not yet
// written, and those codes write over every one of them in turn.
void FillTo(HuffmanEntry* table, unsigned* filled, unsigned size) {
  for (; *filled < size; *filled <<= 1) std::memcpy(table + *filled, table, *filled * sizeof(HuffmanEntry));
}

// The canonical code after a code of len bits: 1 added to the code read
// from its first bit to its last, i.e. carried from bit len - 1 downwards.
unsigned NextCode(unsigned code, unsigned len) {
  unsigned bit = 1u << (len - 1);
  while (code & bit) {
    code ^= bit;
    bit >>= 1;
  }
  return code | bit;
}

}  // namespace

uint16_t BuildHuffmanTable(const uint16_t* lengths, uint16_t count, uint16_t simpleCount, const uint16_t* base,
                           const uint16_t* extra, HuffmanEntry** root, uint16_t* lookupBits,
                           const TableMemory* memory) {
  // One pass over the lengths counts them and chains the symbols of each
  // length by number (first, then after), the order in which canonical
  // codes are handed out: walked from the last symbol, each goes in front.
  unsigned lengthCount[MAX_CODE_BITS + 1] = {};
  uint16_t first[MAX_CODE_BITS + 1] = {};
  uint16_t after[MAX_SYMBOLS];
  for (unsigned symbol = count; symbol-- > 0;) {
    const unsigned len = lengths[symbol];
    lengthCount[len]++;
    after[symbol] = first[len];
    first[len] = static_cast<uint16_t>(symbol);
  }

  if (lengthCount[0] == count) {
    *root = nullptr;
    *lookupBits = 0;
    return CODE_COMPLETE;
  }

  unsigned minLen = 1;
  while (lengthCount[minLen] == 0) minLen++;
  unsigned maxLen = MAX_CODE_BITS;
  while (lengthCount[maxLen] == 0) maxLen--;
  // The root is as wide as asked even where every code is shorter, its
  // entries repeated, so that the fast decoder indexes it with a constant
  // mask; the lookup width returned is no wider than the longest code, so
  // that a careful reader never asks for bits past the stream's last code.
  unsigned bits = *lookupBits;
  if (bits < minLen) bits = minLen;
  *lookupBits = static_cast<uint16_t>(bits < maxLen ? bits : maxLen);

  // Count the bit patterns left over at each length. Those still free at the
  // longest length become placeholder codes, so the code is complete.
  int spare = 1 << minLen;
  for (unsigned len = minLen; len < maxLen; len++) {
    spare -= static_cast<int>(lengthCount[len]);
    if (spare < 0) return CODE_OVERSUBSCRIBED;
    spare <<= 1;
  }
  spare -= static_cast<int>(lengthCount[maxLen]);
  if (spare < 0) return CODE_OVERSUBSCRIBED;
  lengthCount[maxLen] += static_cast<unsigned>(spare);

  const unsigned symbolCount = count - lengthCount[0];

  // Walk every code in canonical order. `code` is the current code with its
  // first bit in bit 0, so it is also the index bits the decoder will see.
  // A level is a table being filled: level 0 is the root, and the table at
  // level n decodes the bits from `offsetBits` on (n * bits), for codes
  // beginning with that level's prefix. The root is always `bits` wide, as
  // the decoder indexes it: the code is complete and at least that long.
  HuffmanEntry* const rootTable = AllocateTable(bits, memory);
  if (rootTable == nullptr) return CODE_NO_MEMORY;
  HuffmanEntry* lastTable = rootTable;
  uint16_t tableNumber = 1;
  HuffmanEntry* levelTable[MAX_CODE_BITS + 1];
  unsigned levelSize[MAX_CODE_BITS + 1];
  unsigned levelFilled[MAX_CODE_BITS + 1];  // see FillTo
  unsigned levelPrefix[MAX_CODE_BITS + 1];
  levelTable[0] = rootTable;
  levelSize[0] = 1u << bits;
  levelPrefix[0] = 0;
  int level = 0;
  int offsetBits = 0;
  unsigned code = 0;
  unsigned nextSymbol = 0;  // how many symbols have their code
  unsigned cursor = 0;  // the next symbol of the current length
  unsigned data = 0;

  // The tag of the next code's entry, its data left in `data`: the next
  // symbol's, or TAG_INVALID for a placeholder, which keeps the data of the
  // entry before it.
  auto nextTag = [&]() -> unsigned {
    if (nextSymbol == symbolCount) return TAG_INVALID;
    const unsigned symbol = cursor;
    cursor = after[cursor];
    nextSymbol++;
    if (symbol < simpleCount) {
      data = symbol;
      return symbol < 256 ? TAG_LITERAL : TAG_END_OF_BLOCK;
    }
    data = base[symbol - simpleCount];
    return extra[symbol - simpleCount];
  };

  // The codes that fit the root, most of them, go there without the levels'
  // bookkeeping.
  unsigned len = minLen;
  unsigned rootFilled = 1;
  for (; len <= bits; len++) {
    cursor = first[len];
    for (unsigned remaining = lengthCount[len]; remaining > 0; remaining--) {
      const unsigned tag = nextTag();
      FillTo(rootTable, &rootFilled, 1u << len);
      rootTable[code] = MakeEntry(tag, len, data);
      code = NextCode(code, len);
    }
  }
  levelFilled[0] = rootFilled;

  for (; len <= maxLen; len++) {
    cursor = first[len];
    for (unsigned remaining = lengthCount[len]; remaining > 0; remaining--) {
      while (static_cast<int>(len) > offsetBits + static_cast<int>(bits)) {
        offsetBits += static_cast<int>(bits);
        level++;
        // The table is as narrow as the codes under its prefix allow: it
        // grows one bit at a time while the codes of the next length leave
        // patterns of the wider table free for still longer codes. A code
        // that needs yet another level below this one makes it exactly
        // `bits` wide, since a link always stands for that many bits.
        const unsigned w = static_cast<unsigned>(offsetBits);
        const unsigned limit = bits < maxLen - w ? bits : maxLen - w;
        unsigned width = len - w < limit ? len - w : limit;
        if (width < limit && (1u << width) > remaining) {
          unsigned freeSlots = (1u << width) - remaining;
          for (;;) {
            width++;
            if (width == limit) break;
            freeSlots <<= 1;
            if (freeSlots <= lengthCount[w + width]) break;
            freeSlots -= lengthCount[w + width];
          }
        }
        HuffmanEntry* table = AllocateTable(width, memory);
        if (table == nullptr) {
          FreeHuffmanTable(rootTable, memory);
          return CODE_NO_MEMORY;
        }
        HeaderOf(lastTable)->next = table;
        lastTable = table;
        levelTable[level] = table;
        levelSize[level] = 1u << width;
        levelFilled[level] = 1;
        levelPrefix[level] = code;
        // Every code of the table above that is not a link is shorter than
        // this one and already written: only links are still to come.
        FillTo(levelTable[level - 1], &levelFilled[level - 1], levelSize[level - 1]);
        levelTable[level - 1][code >> (w - bits)] = MakeEntry(TAG_LINK + width, bits, tableNumber);
        tableNumber++;
      }

      const unsigned w = static_cast<unsigned>(offsetBits);
      const unsigned tag = nextTag();
      FillTo(levelTable[level], &levelFilled[level], 1u << (len - w));
      levelTable[level][code >> w] = MakeEntry(tag, len - w, data);
      code = NextCode(code, len);

      // Leave the levels whose prefix the new code no longer has.
      while ((code & ((1u << offsetBits) - 1)) != levelPrefix[level]) {
        FillTo(levelTable[level], &levelFilled[level], levelSize[level]);
        level--;
        offsetBits -= static_cast<int>(bits);
      }
    }
  }
  for (; level >= 0; level--) FillTo(levelTable[level], &levelFilled[level], levelSize[level]);

  *root = rootTable;
  return spare != 0 && maxLen != 1 ? CODE_INCOMPLETE : CODE_COMPLETE;
}

uint16_t FreeHuffmanTable(HuffmanEntry* root, const TableMemory* memory) {
  while (root != nullptr) {
    TableHeader* header = HeaderOf(root);
    root = header->next;
    if (memory) {
      memory->release(memory->context, header);
    } else {
      LocalFree(header);
    }
  }
  return 0;
}

uint16_t ListHuffmanTables(HuffmanEntry* root, HuffmanEntry** tables, uint16_t size) {
  uint16_t number = 0;
  for (; root != nullptr; root = HeaderOf(root)->next, number++) {
    if (number < size) tables[number] = root;
  }
  return number;
}
