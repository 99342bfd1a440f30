// The table builder on its own: the shapes the decoder relies on, and every
// bit pattern of random codes decoded through the tables.
#include <map>
#include <random>
#include <utility>
#include <vector>

#include "inflate/inflate.h"
#include "platform/test_hooks.h"
#include "tests/inflate/inflate_fixture.h"
#include "tests/inflate/stream_writer.h"

namespace {

using HuffmanTable = InflateTest;

// One build's outcome: the builder's result, the root and lookup width as it left them, and every
// table ListHuffmanTables reports, so that a link's data can be turned into its sub-table.
struct Built {
  uint16_t result;
  HuffmanEntry* root;
  uint16_t lookupBits;
  std::vector<HuffmanEntry*> tables;  // the chain, root first
};

// What a symbol's entry holds when the builder is given these tables.
struct Alphabet {
  // Symbols below simpleCount are literals (below 256) or the end of block. Later ones take their
  // extra-bit count as tag and their base as data, indexed from simpleCount, so LITERALS symbol
  // 258 gives LENGTH_EXTRA[1] and LENGTH_BASE[1].
  uint16_t simpleCount;
  const uint16_t* base;
  const uint16_t* extra;
  HuffmanEntry EntryOf(unsigned symbol) const {
    if (symbol < simpleCount) {
      return MakeEntry(symbol < 256 ? TAG_LITERAL : TAG_END_OF_BLOCK, 0, symbol);
    }
    return MakeEntry(extra[symbol - simpleCount], 0, base[symbol - simpleCount]);
  }
};

// Distances have no simple symbols. All 19 code-length symbols are simple and below 256, so they
// come out as literals, with no tables.
const Alphabet LITERALS = {257, LENGTH_BASE, LENGTH_EXTRA};
const Alphabet DISTANCES = {0, DISTANCE_BASE, DISTANCE_EXTRA};
const Alphabet CODE_LENGTHS = {19, nullptr, nullptr};

Built Build(const std::vector<uint16_t>& lengths, const Alphabet& alphabet, uint16_t preferred) {
  // The root starts as the non-null value 1 and the width as the preferred one, so a build that
  // refuses its input can be seen to leave both untouched.
  Built built = {0, reinterpret_cast<HuffmanEntry*>(1), preferred, {}};
  built.result = BuildHuffmanTable(lengths.data(), static_cast<uint16_t>(lengths.size()), alphabet.simpleCount,
                                   alphabet.base, alphabet.extra, &built.root, &built.lookupBits);
  // The list is read twice: first with no array to learn the count, then to fill a vector of that
  // size.
  if (built.result != CODE_OVERSUBSCRIBED && built.root != nullptr) {
    built.tables.resize(ListHuffmanTables(built.root, nullptr, 0));
    ListHuffmanTables(built.root, built.tables.data(), static_cast<uint16_t>(built.tables.size()));
  }
  return built;
}

// Reads one bit pattern through the tables as the decoder does; the final
// entry and the number of bits it took.
std::pair<HuffmanEntry, unsigned> Lookup(const Built& built, uint32_t pattern) {
  // Bits read first sit at the low end of the pattern. Each link consumes its own code bits, then
  // selects a sub-table by its data and indexes it with the next LinkWidth bits. The break only
  // keeps a bad link from indexing past the vector once it has been reported.
  HuffmanEntry e = built.root[pattern & BIT_MASK[built.lookupBits]];
  unsigned used = 0;
  while (IsLink(e)) {
    pattern >>= EntryCodeBits(e);
    used += EntryCodeBits(e);
    EXPECT_LT(EntryData(e), built.tables.size()) << "a link to no table";
    if (EntryData(e) >= built.tables.size()) break;
    e = built.tables[EntryData(e)][pattern & BIT_MASK[LinkWidth(e)]];
  }
  return {e, used + EntryCodeBits(e)};
}

// Every pattern as long as the longest code leads to the symbol whose code
// begins it, through exactly that code's bits, or to an invalid entry when
// no code begins it.
void ExpectDecodesEveryPattern(const std::vector<uint16_t>& lengths, const Alphabet& alphabet, const Built& built) {
  // CanonicalCodes gives codes most significant bit first, but the decoder reads from the low end.
  // Each code is therefore reversed, so the 3-bit code 110 is keyed as 011.
  const std::vector<uint32_t> codes = CanonicalCodes(lengths);
  unsigned maxLen = 0;
  std::map<std::pair<unsigned, uint32_t>, unsigned> symbolOf;  // (length, code read first bit first)
  for (unsigned s = 0; s < lengths.size(); s++) {
    if (lengths[s] == 0) continue;
    uint32_t reversed = 0;
    for (unsigned i = 0; i < lengths[s]; i++) reversed |= ((codes[s] >> (lengths[s] - 1 - i)) & 1) << i;
    symbolOf[{lengths[s], reversed}] = s;
    maxLen = std::max<unsigned>(maxLen, lengths[s]);
  }
  for (uint32_t pattern = 0; pattern < (1u << maxLen); pattern++) {
    const auto [entry, used] = Lookup(built, pattern);
    int symbol = -1;
    unsigned length = 0;
    // In a prefix code at most one length matches. The loop's increment runs once more after a
    // match, so length ends one past the code's length.
    for (length = 1; length <= maxLen && symbol < 0; length++) {
      auto found = symbolOf.find({length, pattern & BIT_MASK[length]});
      if (found != symbolOf.end()) symbol = static_cast<int>(found->second);
    }
    if (symbol < 0) {
      ASSERT_EQ(EntryTag(entry), TAG_INVALID) << "pattern " << pattern;
      continue;
    }
    const HuffmanEntry expected = alphabet.EntryOf(static_cast<unsigned>(symbol));
    ASSERT_EQ(EntryTag(entry), EntryTag(expected)) << "pattern " << pattern << ", symbol " << symbol;
    ASSERT_EQ(EntryData(entry), EntryData(expected)) << "pattern " << pattern << ", symbol " << symbol;
    // length is one past the matched code's length, hence the minus one.
    ASSERT_EQ(used, length - 1) << "pattern " << pattern << ", symbol " << symbol;
  }
}

// The fixed code's lengths: 0 to 143 take 8 bits, 144 to 255 take 9, 256 to 279 take 7, and 280 to
// 287 take 8.
std::vector<uint16_t> FixedLiteralLengths() {
  std::vector<uint16_t> lengths(288, 8);
  for (unsigned s = 144; s < 256; s++) lengths[s] = 9;
  for (unsigned s = 256; s < 280; s++) lengths[s] = 7;
  return lengths;
}

TEST_F(HuffmanTable, Shapes) {
  struct Case {
    const char* what;
    std::vector<uint16_t> lengths;
    const Alphabet* alphabet;
    uint16_t preferred;
    uint16_t result;
    uint16_t lookupBits;
    size_t tables;
  };
  // In the fixed literal/length case, the 152 eight-bit codes share 76 seven-bit prefixes and the
  // 112 nine-bit codes share 28. The preferred width is clipped to the longest code and raised to
  // the shortest.
  const Case cases[] = {
      {"single 1-bit code", {0, 0, 1}, &DISTANCES, 6, CODE_COMPLETE, 1, 1},
      {"two 1-bit codes", {1, 1}, &DISTANCES, 7, CODE_COMPLETE, 1, 1},
      {"fixed distance code", std::vector<uint16_t>(30, 5), &DISTANCES, 5, CODE_INCOMPLETE, 5, 1},
      {"fixed literal/length code", FixedLiteralLengths(), &LITERALS, 7, CODE_COMPLETE, 7, 1 + 76 + 28},
      {"preferred wider than the longest code", {2, 2, 2, 3, 3}, &CODE_LENGTHS, 7, CODE_COMPLETE, 3, 1},
      {"preferred narrower than the shortest code", {4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4}, &CODE_LENGTHS,
       2, CODE_COMPLETE, 4, 1},
      {"lengths 1, 3, 3", {1, 3, 3}, &CODE_LENGTHS, 7, CODE_INCOMPLETE, 3, 1},
      {"lengths 1 and 15", {1, 15}, &DISTANCES, 6, CODE_INCOMPLETE, 6, 1 + 32 + 32 * 64},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Built built = Build(c.lengths, *c.alphabet, c.preferred);
    EXPECT_EQ(built.result, c.result);
    EXPECT_EQ(built.lookupBits, c.lookupBits);
    EXPECT_EQ(built.tables.size(), c.tables);
    ExpectDecodesEveryPattern(c.lengths, *c.alphabet, built);
    // Freeing the root must release every sub-table too, bringing the count back to the fixture's
    // own blocks.
    FreeHuffmanTable(built.root);
    EXPECT_EQ(platform_test::LiveBlocks(), liveBlocks);
  }
}

TEST_F(HuffmanTable, FixedLiteralCodeDetails) {
  const Built built = Build(FixedLiteralLengths(), LITERALS, 7);
  // The 76 eight-bit prefixes get 1-bit sub-tables, the 28 nine-bit ones
  // 2-bit sub-tables.
  std::map<unsigned, int> widths;
  for (unsigned i = 0; i < 128; i++) {
    if (IsLink(built.root[i])) widths[LinkWidth(built.root[i])]++;
  }
  EXPECT_EQ(widths, (std::map<unsigned, int>{{1, 76}, {2, 28}}));
  // Symbols 286 and 287 (codes 11000110 and 11000111) decode as invalid.
  for (const uint32_t code : {0xC6u, 0xC7u}) {
    uint32_t pattern = 0;
    // Reversed into read order, so 0xC6 (11000110) becomes the pattern 0x63.
    for (unsigned i = 0; i < 8; i++) pattern |= ((code >> (7 - i)) & 1) << i;
    EXPECT_EQ(EntryTag(Lookup(built, pattern).first), TAG_INVALID);
  }
  FreeHuffmanTable(built.root);
}

TEST_F(HuffmanTable, UnusedPatternOfASingleCodeKeepsItsData) {
  // Symbol 2 alone with a 1-bit code: pattern 0 is its code, and pattern 1 belongs to no code.
  const Built built = Build({0, 0, 1}, DISTANCES, 6);
  ASSERT_EQ(built.lookupBits, 1);
  EXPECT_EQ(EntryTag(built.root[0]), DISTANCE_EXTRA[2]);
  EXPECT_EQ(EntryData(built.root[0]), DISTANCE_BASE[2]);
  EXPECT_EQ(EntryTag(built.root[1]), TAG_INVALID);
  EXPECT_EQ(EntryData(built.root[1]), DISTANCE_BASE[2]);
  EXPECT_EQ(EntryCodeBits(built.root[1]), 1u);
  FreeHuffmanTable(built.root);
}

TEST_F(HuffmanTable, NoCodesAndTooManyCodesAllocateNothing) {
  const int allocations = platform_test::AllocationCount();
  // All lengths are zero: nothing is built, and the empty code counts as complete.
  Built built = Build(std::vector<uint16_t>(30, 0), DISTANCES, 6);
  EXPECT_EQ(built.result, CODE_COMPLETE);
  EXPECT_EQ(built.root, nullptr);
  EXPECT_EQ(built.lookupBits, 0);
  EXPECT_EQ(FreeHuffmanTable(nullptr), 0);

  // Three 1-bit codes, and 1/4 + 1/4 + 1/2 + 3/8 for the second set, both exceed the room of a
  // complete code.
  for (const auto& lengths : {std::vector<uint16_t>{1, 1, 1}, std::vector<uint16_t>{2, 2, 1, 3, 3, 3}}) {
    built = Build(lengths, CODE_LENGTHS, 7);
    EXPECT_EQ(built.result, CODE_OVERSUBSCRIBED);
    EXPECT_EQ(built.root, reinterpret_cast<HuffmanEntry*>(1)) << "the root reference was changed";
  }
  EXPECT_EQ(platform_test::AllocationCount(), allocations);
}

// A random code: complete, or with one code taken out (incomplete).
std::vector<uint16_t> RandomLengths(std::mt19937& rng, unsigned symbols, bool complete) {
  // A tree of two 1-bit leaves grows by splitting a leaf: that leaf deepens by one and gains a
  // sibling at the new depth. This keeps the code complete, with between 2 and `symbols` leaves.
  std::vector<unsigned> depths = {1, 1};
  const unsigned leaves = 2 + static_cast<unsigned>(rng() % (symbols - 1));
  while (depths.size() < leaves) {
    // Often the last leaf split again, so that long codes occur.
    size_t at = rng() % 2 ? depths.size() - 1 : rng() % depths.size();
    // A leaf already at 15 cannot split, so the first leaf is tried instead. If that one is at 15
    // too, growth stops early.
    if (depths[at] == 15) at = 0;
    if (depths[at] == 15) break;
    depths[at]++;
    depths.push_back(depths[at]);
  }
  // Removing one leaf leaves the code incomplete. When only two 1-bit leaves existed, a single
  // 1-bit code remains.
  if (!complete) depths.erase(depths.begin() + static_cast<long>(rng() % depths.size()));
  std::vector<uint16_t> lengths(symbols, 0);
  std::vector<unsigned> order(symbols);
  for (unsigned s = 0; s < symbols; s++) order[s] = s;
  std::shuffle(order.begin(), order.end(), rng);
  // The depths go to randomly chosen symbols, and every other symbol gets no code.
  for (size_t i = 0; i < depths.size(); i++) lengths[order[i]] = static_cast<uint16_t>(depths[i]);
  return lengths;
}

TEST_F(HuffmanTable, RandomCodesDecodeEveryPattern) {
  std::mt19937 rng(31);
  struct Use {
    const Alphabet* alphabet;
    unsigned symbols;
  };
  const Use uses[] = {{&LITERALS, 288}, {&LITERALS, 257}, {&DISTANCES, 30}, {&DISTANCES, 2}, {&CODE_LENGTHS, 19}};
  for (int round = 0; round < 400; round++) {
    // The five uses take turns, and every third round builds an incomplete code.
    const Use& use = uses[round % 5];
    const bool complete = round % 3 != 0;
    const std::vector<uint16_t> lengths = RandomLengths(rng, use.symbols, complete);
    const uint16_t preferred = static_cast<uint16_t>(1 + rng() % 10);
    SCOPED_TRACE(testing::Message() << "round " << round << ", preferred width " << preferred);
    const Built built = Build(lengths, *use.alphabet, preferred);
    const unsigned maxLen = *std::max_element(lengths.begin(), lengths.end());
    // A lone 1-bit code is reported complete, as in the single-code shape.
    EXPECT_EQ(built.result, complete || maxLen == 1 ? CODE_COMPLETE : CODE_INCOMPLETE);
    ExpectDecodesEveryPattern(lengths, *use.alphabet, built);
    FreeHuffmanTable(built.root);
    ASSERT_EQ(platform_test::LiveBlocks(), liveBlocks);
    // Stops at the first failing round so that one bad build does not flood the output.
    if (HasFailure()) return;
  }
}

TEST_F(HuffmanTable, NoMemoryForASubTable) {
  // The root and two sub-tables are granted, the third sub-table refused:
  // the builder releases its blocks and says so, leaving no root.
  const std::vector<uint16_t> lengths = FixedLiteralLengths();
  // The fixed code at width 7 needs 104 sub-tables, so refusing the fourth block stops the builder
  // part-way.
  platform_test::FailAllocations(3);
  HuffmanEntry* root = nullptr;
  uint16_t lookupBits = 7;
  EXPECT_EQ(BuildHuffmanTable(lengths.data(), 288, 257, LENGTH_BASE, LENGTH_EXTRA, &root, &lookupBits),
            CODE_NO_MEMORY);
  EXPECT_EQ(root, nullptr);
  EXPECT_EQ(platform_test::LiveBlocks(), liveBlocks);
  // Nothing is shown: the decoder's caller reports it.
  EXPECT_TRUE(platform_test::Boxes().empty());
}

}  // namespace
