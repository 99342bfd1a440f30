// Hand-made streams for the edges of the format: each says what it holds
// and what the decoder must make of it.
#include <algorithm>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "base/state.h"
#include "inflate/inflate.h"
#include "platform/test_hooks.h"
#include "tests/inflate/inflate_fixture.h"
#include "tests/inflate/stream_writer.h"
#include "tests/support/zip_builder.h"
#include "unzip/byte_source.h"

namespace {

// A dynamic block's codes from the lengths of the symbols that have one.
struct Dynamic {
  DynamicCodes codes;
  std::vector<uint32_t> literalCodes;
  std::vector<uint32_t> distanceCodes;

  Dynamic(const std::map<unsigned, uint16_t>& literal, unsigned hlit, const std::map<unsigned, uint16_t>& distance,
          unsigned hdist) {
    codes.literal.assign(hlit, 0);
    for (const auto& [symbol, length] : literal) codes.literal[symbol] = length;
    codes.distance.assign(hdist, 0);
    for (const auto& [symbol, length] : distance) codes.distance[symbol] = length;
    codes.codeLength = FullCodeLengthCode();
    literalCodes = CanonicalCodes(codes.literal);
    distanceCodes = CanonicalCodes(codes.distance);
  }
  StreamWriter& Header(StreamWriter& w, bool last = true) {
    w.Header(last, 2);
    WriteDynamicHeader(w, codes);
    return w;
  }
  StreamWriter& Literal(StreamWriter& w, unsigned symbol) {
    return w.Code(literalCodes[symbol], codes.literal[symbol]);
  }
  StreamWriter& Distance(StreamWriter& w, unsigned symbol) {
    return w.Code(distanceCodes[symbol], codes.distance[symbol]);
  }
};

// 'a' and the end of block, one bit each: the smallest useful code.
const std::map<unsigned, uint16_t> A_AND_END = {{'a', 1}, {256, 1}};

// A pattern with no repeats shorter than its length, so a copy from the
// wrong place shows.
std::string Pattern(size_t size) {
  std::string data(size, '\0');
  for (size_t i = 0; i < size; i++) data[i] = static_cast<char>((i * 7 + i / 251) & 0xFF);
  return data;
}

using StreamEdges = InflateTest;

// ---------------------------------------------------------------------------
// Stored blocks and block types
// ---------------------------------------------------------------------------

TEST_F(StreamEdges, StoredBlocks) {
  struct Case {
    const char* what;
    std::string stream;
    uint16_t result;
    std::string output;
  };
  const Case cases[] = {
      {"empty final stored block", StreamWriter().Stored(true, "").Finish(), 0, ""},
      {"NLEN not the complement", StreamWriter().Stored(true, "", 0x0000).Finish(), 1, ""},
      {"NLEN off by one bit", StreamWriter().Stored(true, "abc", 0xFFFC ^ 0x0100).Finish(), 1, ""},
      // After a Huffman block the stored block starts at the next byte.
      {"stored after a fixed block",
       StreamWriter().Header(false, 1).FixedLiteral('x').FixedLiteral(256).Stored(true, "yz").Finish(), 0, "xyz"},
      {"block type 3", StreamWriter().Header(true, 3).Finish(), 2, ""},
      // A failing block leaves the output of the blocks before it in the window.
      {"block type 3 after data", StreamWriter().Stored(false, "abc").Header(true, 3).Finish(), 2, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Decoded decoded = DecodeFromMemory(c.stream, 100);
    EXPECT_EQ(decoded.result, c.result);
    EXPECT_EQ(decoded.output, c.output);
  }
}

// ---------------------------------------------------------------------------
// Dynamic block headers
// ---------------------------------------------------------------------------

TEST_F(StreamEdges, LiteralAndDistanceCountLimits) {
  struct Case {
    unsigned hlit;
    unsigned hdist;
    uint16_t result;
  };
  // Fields 29 (286 and 30 codes) are the largest the format allows.
  const Case cases[] = {{286, 30, 0}, {287, 30, 1}, {288, 30, 1}, {286, 31, 1}, {286, 32, 1}, {257, 1, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "HLIT " << c.hlit << ", HDIST " << c.hdist);
    Dynamic block(A_AND_END, c.hlit, {}, c.hdist);
    StreamWriter w;
    block.Header(w);
    block.Literal(w, 'a');
    block.Literal(w, 256);
    const Decoded decoded = DecodeFromMemory(w.Finish(), 100);
    EXPECT_EQ(decoded.result, c.result);
    EXPECT_EQ(decoded.output, c.result == 0 ? "a" : "");
  }
}

// n zero lengths in runs of 18 (11 to 138) and 17 (3 to 10).
std::vector<DynamicCodes::Run> Zeros(unsigned n) {
  std::vector<DynamicCodes::Run> runs;
  while (n >= 11) {
    unsigned run = n < 138 ? n : 138;
    if (n - run > 0 && n - run < 11) run = n - 11;
    runs.push_back({18, run - 11});
    n -= run;
  }
  if (n >= 3) runs.push_back({17, n - 3});
  return runs;
}

std::vector<DynamicCodes::Run> Join(std::initializer_list<std::vector<DynamicCodes::Run>> parts) {
  std::vector<DynamicCodes::Run> runs;
  for (const auto& part : parts) runs.insert(runs.end(), part.begin(), part.end());
  return runs;
}

TEST_F(StreamEdges, RepeatCodes) {
  // 286 literal/length and 30 distance lengths, of which only 'a' (97) and
  // the end (256) have a code, of 1 bit each; the zeros come as runs.
  struct Case {
    const char* what;
    std::vector<DynamicCodes::Run> runs;
    uint16_t result;
  };
  const std::vector<DynamicCodes::Run> ONE = {{1, 0}};
  const Case cases[] = {
      // A first 16 repeats the length before any: 0.
      {"16 first", Join({{{16, 3}}, Zeros(91), ONE, Zeros(158), ONE, Zeros(59)}), 0},
      // 29 literal/length zeros and all 30 distance zeros in one run.
      {"18 across both codes", Join({Zeros(97), ONE, Zeros(158), ONE, {{18, 59 - 11}}}), 0},
      {"18 past the last length", Join({Zeros(97), ONE, Zeros(158), ONE, {{18, 60 - 11}}}), 1},
      {"17 past the last length", Join({Zeros(97), ONE, Zeros(158), ONE, Zeros(56), {{17, 4 - 3}}}), 1},
      // 16 after the end's length gives three more 1-bit codes: too many.
      {"16 repeats the previous length", Join({Zeros(97), ONE, Zeros(158), ONE, {{16, 0}}, Zeros(56)}), 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Dynamic block(A_AND_END, 286, {}, 30);
    block.codes.runs = c.runs;
    StreamWriter w;
    block.Header(w);
    block.Literal(w, 'a');
    block.Literal(w, 256);
    const Decoded decoded = DecodeFromMemory(w.Finish(), 100);
    EXPECT_EQ(decoded.result, c.result);
    EXPECT_EQ(decoded.output, c.result == 0 ? "a" : "");
  }
}

TEST_F(StreamEdges, CodeLengthsAcrossAPieceEnd) {
  // A dynamic block whose header meets the end of the file's first
  // 2048-byte piece at each of its bytes: the code lengths on either side
  // come from different pieces.
  const std::string text = support::TextLike(3000, 31);
  const std::string dynamic = support::RawDeflate(text, 9);
  // The stored block before it: 5 bytes of header, then the filler.
  for (size_t filler = 2048 - 5 - 100; filler <= 2048 - 5; filler++) {
    SCOPED_TRACE(testing::Message() << "filler of " << filler);
    const std::string data = Pattern(filler);
    StreamWriter w;
    w.Stored(false, data);
    const Decoded decoded = DecodeFromFile(w.Finish() + dynamic, filler + text.size());
    EXPECT_EQ(decoded.result, 0);
    EXPECT_TRUE(decoded.output == data + text);
    if (HasFailure()) return;
  }
}

TEST_F(StreamEdges, CodesThatCannotBeUsed) {
  struct Case {
    const char* what;
    std::vector<uint16_t> codeLength;  // the code-length code, by symbol
    std::map<unsigned, uint16_t> literal;
    std::map<unsigned, uint16_t> distance;
    uint16_t result;
  };
  std::vector<uint16_t> noCodeLengths(19, 0);
  std::vector<uint16_t> threeOneBit(19, 0);
  threeOneBit[0] = threeOneBit[1] = threeOneBit[18] = 1;
  std::vector<uint16_t> oneTwoBit(19, 0);
  oneTwoBit[1] = 2;
  // Every length 8 from a single 1-bit code-length code: the code is
  // accepted, and 257 8-bit codes then overfill the literal/length code.
  std::vector<uint16_t> onlyEight(19, 0);
  onlyEight[8] = 1;
  const Case cases[] = {
      {"code-length code without codes", noCodeLengths, A_AND_END, {}, 1},
      {"code-length code over-subscribed", threeOneBit, A_AND_END, {}, 2},
      {"code-length code incomplete", oneTwoBit, A_AND_END, {}, 1},
      {"code-length code of one 1-bit code", onlyEight, A_AND_END, {}, 2},
      {"literal/length code without codes", FullCodeLengthCode(), {}, {}, 1},
      {"literal/length code incomplete", FullCodeLengthCode(), {{'a', 1}, {256, 2}}, {}, 1},
      {"literal/length code over-subscribed", FullCodeLengthCode(), {{'a', 1}, {'b', 1}, {256, 1}}, {}, 2},
      {"distance code incomplete", FullCodeLengthCode(), A_AND_END, {{0, 2}, {1, 2}, {2, 2}}, 1},
      {"distance code over-subscribed", FullCodeLengthCode(), A_AND_END, {{0, 1}, {1, 1}, {2, 1}}, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Dynamic block(c.literal, 257, c.distance, 3);
    block.codes.codeLength = c.codeLength;
    StreamWriter w;
    w.Header(true, 2);
    // With a broken code-length code the lengths cannot be written as
    // meant; what follows the header then hardly matters.
    if (c.codeLength == FullCodeLengthCode()) {
      WriteDynamicHeader(w, block.codes);
    } else {
      DynamicCodes codes = block.codes;
      codes.runs.assign(260, {c.codeLength == onlyEight ? 8u : 1u, 0});
      WriteDynamicHeader(w, codes);
    }
    w.Bits(0, 32);
    const Decoded decoded = DecodeFromMemory(w.Finish(), 100);
    EXPECT_EQ(decoded.result, c.result);
    EXPECT_EQ(decoded.output, "");
  }
}

// ---------------------------------------------------------------------------
// Symbols the codes do not allow
// ---------------------------------------------------------------------------

TEST_F(StreamEdges, DistanceCodeOfOneBit) {
  // 'a' and the end in two bits each, length 3 in one bit; one distance code.
  Dynamic block({{'a', 2}, {256, 2}, {257, 1}}, 258, {{0, 1}}, 1);
  for (const uint32_t distanceBit : {0u, 1u}) {
    SCOPED_TRACE(testing::Message() << "distance pattern " << distanceBit);
    StreamWriter w;
    block.Header(w);
    block.Literal(w, 'a');
    block.Literal(w, 257);
    w.Code(distanceBit, 1);  // 0: distance 1; 1: the unused pattern
    block.Literal(w, 256);
    const Decoded decoded = DecodeFromMemory(w.Finish(), 100);
    EXPECT_EQ(decoded.result, distanceBit == 0 ? 0 : 1);
    EXPECT_EQ(decoded.output, distanceBit == 0 ? "aaaa" : "");
  }
}

TEST_F(StreamEdges, BlockWithoutDistanceCodes) {
  Dynamic block({{'a', 2}, {'b', 2}, {256, 2}, {257, 2}}, 258, {}, 1);
  StreamWriter literalsOnly;
  block.Header(literalsOnly);
  for (const unsigned symbol : {unsigned{'a'}, unsigned{'b'}, unsigned{'b'}, 256u}) block.Literal(literalsOnly, symbol);
  Decoded decoded = DecodeFromMemory(literalsOnly.Finish(), 100);
  EXPECT_EQ(decoded.result, 0);
  EXPECT_EQ(decoded.output, "abb");

  // A length symbol there has no distance to go with it.
  StreamWriter withLength;
  block.Header(withLength);
  for (const unsigned symbol : {unsigned{'a'}, 257u}) block.Literal(withLength, symbol);
  withLength.Bits(0, 16);
  decoded = DecodeFromMemory(withLength.Finish(), 100);
  EXPECT_EQ(decoded.result, 1);
}

TEST_F(StreamEdges, FixedSymbolsOutsideTheFormat) {
  struct Case {
    unsigned literal;
    unsigned distance;
  };
  // Length symbols 286 and 287, and distance symbols 30 and 31 after a valid
  // length (257: 3 bytes).
  const Case cases[] = {{286, 0}, {287, 0}, {257, 30}, {257, 31}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "literal " << c.literal << ", distance " << c.distance);
    StreamWriter w;
    w.Header(true, 1).FixedLiteral('a').FixedLiteral(c.literal).FixedDistance(c.distance).FixedLiteral(256);
    const Decoded decoded = DecodeFromMemory(w.Finish(), 100);
    EXPECT_EQ(decoded.result, 1);
    EXPECT_EQ(decoded.output, "");
  }
}

// ---------------------------------------------------------------------------
// Matches and the window
// ---------------------------------------------------------------------------

TEST_F(StreamEdges, LongestMatchAtDistanceOne) {
  StreamWriter w;
  w.Header(true, 1).FixedLiteral('x').FixedLiteral(285).FixedDistance(0).FixedLiteral(256);
  const Decoded decoded = DecodeFromMemory(w.Finish(), 1000);
  EXPECT_EQ(decoded.result, 0);
  EXPECT_EQ(decoded.output, std::string(259, 'x'));
}

// A match of the fixed code, its symbols found by search.
void FixedMatch(StreamWriter& w, unsigned length, unsigned distance) {
  unsigned symbol = 0;
  while (symbol + 1 < 29 && LENGTH_BASE[symbol + 1] <= length) symbol++;
  w.FixedLiteral(257 + symbol).Bits(length - LENGTH_BASE[symbol], LENGTH_EXTRA[symbol]);
  symbol = 0;
  while (symbol + 1 < 30 && DISTANCE_BASE[symbol + 1] <= distance) symbol++;
  w.FixedDistance(symbol).Bits(distance - DISTANCE_BASE[symbol], DISTANCE_EXTRA[symbol]);
}

TEST_F(StreamEdges, MatchesAcrossTheWindow) {
  struct Match {
    unsigned length;
    unsigned distance;
  };
  struct Case {
    const char* what;
    size_t before;  // bytes of a stored prefix
    std::vector<Match> matches;
  };
  const Case cases[] = {
      {"distance 32768", 32768, {{10, 32768}}},
      {"destination crosses the window's end", 32760, {{20, 32760}}},
      {"source crosses the window's end", 32800, {{20, 40}}},
      {"source in the previous turn, just ahead", 32768 + 100, {{258, 32768 - 3}}},
      // The second match copies old bytes just past the end of the first.
      {"bytes after a match kept", 32768 + 100, {{5, 8}, {10, 32768 - 1}}},
      {"short repeat near the window's end", 32768 - 258 - 1, {{3, 5}, {258, 2}}},
      // The same two turns on: the output has passed the window twice.
      {"second turn: source crosses the ring's end", 65536 + 20, {{30, 40}, {258, 9}}},
      {"second turn: destination crosses the window's end", 65536 - 8, {{20, 1000}}},
      {"second turn: bytes after a match kept", 65536 + 100, {{5, 8}, {10, 32768 - 1}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string data = Pattern(c.before);
    std::string expected = data;
    StreamWriter w;
    for (size_t at = 0; at < data.size(); at += 65535) w.Stored(false, data.substr(at, 65535));
    w.Header(true, 1);
    for (const Match& m : c.matches) {
      FixedMatch(w, m.length, m.distance);
      for (unsigned i = 0; i < m.length; i++) expected += expected[expected.size() - m.distance];
    }
    // Enough input after the matches for the decoder's fast loop.
    for (int i = 0; i < 16; i++) w.FixedLiteral('z');
    expected += std::string(16, 'z');
    w.FixedLiteral(256);

    const std::string stream = w.Finish();
    Decoded decoded;
    if (stream.size() <= 0xFFFF) {
      decoded = DecodeFromMemory(stream, expected.size());
      EXPECT_EQ(decoded.result, 0);
      EXPECT_TRUE(decoded.output == expected);
    }
    decoded = DecodeFromFile(stream, expected.size());
    EXPECT_EQ(decoded.result, 0);
    EXPECT_TRUE(decoded.output == expected);
  }
}

TEST_F(StreamEdges, DistanceBeforeTheStream) {
  // A fresh window holds zeros there.
  StreamWriter first;
  first.Header(true, 1).FixedLiteral('a').FixedLiteral(259).FixedDistance(13).Bits(100 - 97, 5).FixedLiteral(256);
  Decoded decoded = DecodeFromMemory(first.Finish(), 100);
  EXPECT_EQ(decoded.result, 0);
  EXPECT_EQ(decoded.output, std::string("a") + std::string(5, '\0'));

  // Later it holds what an earlier stream left: the next stream starts at
  // the window's first byte again, and reaching 32764 back from its second
  // byte finds the earlier stream's sixth.
  decoded = DecodeFromMemory(StreamWriter().Stored(true, "0123456789").Finish(), 100);
  ASSERT_EQ(decoded.output, "0123456789");
  StreamWriter second;
  second.Header(true, 1).FixedLiteral('X').FixedLiteral(257).FixedDistance(29).Bits(32764 - 24577, 13);
  second.FixedLiteral(256);
  decoded = DecodeFromMemory(second.Finish(), 100);
  EXPECT_EQ(decoded.result, 0);
  EXPECT_EQ(decoded.output, "X567");
}

TEST_F(StreamEdges, WhatEachStreamLeavesInTheWindow) {
  // Streams of every length through the window's turns, one that fails
  // half-way (a stored block, then block type 3), then a stream that
  // reaches back before its start at places before and after where the
  // earlier ones stopped: it must find what a single 32 KB window, written
  // in turn by every byte decoded, holds there.
  std::string window(WINDOW_SIZE, '\0');
  auto leave = [&](const std::string& bytes) {
    for (size_t i = 0; i < bytes.size(); i++) window[i % WINDOW_SIZE] = bytes[i];
  };
  struct Case {
    const char* what;
    size_t length;
    bool fails;
  };
  const Case cases[] = {
      {"short stream", 100, false},       {"one window less a byte", 32767, false},
      {"one window", 32768, false},       {"into the second turn", 32768 + 300, false},
      {"into the third turn", 65536 + 700, false}, {"three windows and a bit", 3 * 32768 + 5, false},
      {"fails in its second turn", 40000, true},  {"fails in its first turn", 1000, true},
  };
  size_t seed = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string data = Pattern(c.length + seed);
    data.erase(0, seed);
    seed += 17;
    StreamWriter earlier;
    for (size_t at = 0; at < data.size(); at += 65535) {
      earlier.Stored(!c.fails && at + 65535 >= data.size(), data.substr(at, 65535));
    }
    if (c.fails) earlier.Header(true, 3);
    const Decoded first = Decode(earlier.Finish(), data.size() + 10);
    EXPECT_EQ(first.result, c.fails ? DECODE_BAD_CODE : DECODE_OK);
    // A failed stream passes on no more than its full turns.
    leave(data);

    StreamWriter probe;
    probe.Header(true, 1).FixedLiteral('X');
    std::string expected = "X";
    const size_t end = data.size() % WINDOW_SIZE;
    for (const size_t back : {size_t{1}, size_t{2}, end, end + 1, end + 40, size_t{WINDOW_SIZE - 1}}) {
      // From the next output position p, the distance that reaches window
      // position (end - back) of the stream before.
      const size_t p = expected.size();
      const unsigned distance = static_cast<unsigned>((p + WINDOW_SIZE - (end - back) % WINDOW_SIZE) % WINDOW_SIZE);
      if (distance <= p || distance == 0) continue;
      FixedMatch(probe, 12, distance);
      for (size_t i = 0; i < 12; i++) {
        const size_t at = expected.size();
        expected += at >= distance ? expected[at - distance] : window[(at + WINDOW_SIZE - distance) % WINDOW_SIZE];
      }
    }
    probe.FixedLiteral(256);
    const Decoded second = DecodeFromMemory(probe.Finish(), 1000);
    EXPECT_EQ(second.result, DECODE_OK);
    EXPECT_TRUE(second.output == expected);
    leave(expected);
  }
}

TEST_F(StreamEdges, AdvancingTheWindowLeavesWhatDecodingLeaves) {
  // Output decoded elsewhere moves the window on exactly as decoding it
  // here would: deflated text (matches copied by whole words, turns passed
  // on mid-symbol) and stored data, of lengths around the window's turns.
  const size_t lengths[] = {1, 100, 2048, 32767, 32768, 32769, 65536 + 700, 3 * 32768, 3 * 32768 + 5, 200000};
  uint32_t seed = 1;
  for (const bool deflated : {true, false}) {
    for (const size_t length : lengths) {
      SCOPED_TRACE(std::to_string(length) + (deflated ? " deflated" : " stored"));
      const std::string data = deflated ? support::TextLike(length, seed++) : Pattern(length + seed++).substr(0, length);
      StreamWriter stored;
      for (size_t at = 0; !deflated && at < data.size(); at += 65535) {
        stored.Stored(at + 65535 >= data.size(), data.substr(at, 65535));
      }
      const std::string stream = deflated ? support::RawDeflate(data, 9) : stored.Finish();
      const std::vector<uint8_t> before(state.decoder.window, state.decoder.window + WINDOW_BLOCK_SIZE);
      const Decoded decoded = Decode(stream, data.size());
      ASSERT_EQ(decoded.result, DECODE_OK);
      ASSERT_TRUE(decoded.output == data);
      const std::vector<uint8_t> decodedWindow(state.decoder.window + WINDOW_SIZE, state.decoder.window + 2 * WINDOW_SIZE);
      const uint16_t lastByte = state.decoder.lastByte;

      std::memcpy(state.decoder.window, before.data(), before.size());
      state.decoder.lastByte = 0x1FF;
      AdvanceWindow(state.decoder, reinterpret_cast<const uint8_t*>(data.data()), static_cast<uint32_t>(data.size()),
                    lastByte);
      EXPECT_TRUE(std::equal(decodedWindow.begin(), decodedWindow.end(), state.decoder.window + WINDOW_SIZE));
      EXPECT_EQ(state.decoder.lastByte, lastByte);
    }
  }
}

TEST_F(StreamEdges, LookaheadPastTheLastByte) {
  // A literal/length code of 1 to 9 bits has a root 9 bits wide; the end of
  // block, 1 bit, is the stream's last bit, so its lookup reaches 8 bits past
  // the end. The source has nothing more to give, and the stream is complete.
  Dynamic block({{256, 1}, {'a', 2}, {'b', 3}, {'c', 4}, {'d', 5}, {'e', 6}, {'f', 7}, {'g', 8}, {'h', 9}, {'i', 9}},
                257, {}, 1);
  StreamWriter w;
  block.Header(w);
  std::string expected;
  while ((w.BitCount() + 1) % 8 != 0 || expected.size() < 3) {
    block.Literal(w, 'b');
    expected += 'b';
  }
  block.Literal(w, 256);
  const std::string stream = w.Finish();
  ASSERT_EQ(w.BitCount(), stream.size() * 8);

  Decoded decoded = DecodeFromMemory(stream, 100);
  EXPECT_EQ(decoded.result, 0);
  EXPECT_EQ(decoded.output, expected);
  decoded = DecodeFromFile(stream, 100);
  EXPECT_EQ(decoded.result, 0);
  EXPECT_EQ(decoded.output, expected);
}

// ---------------------------------------------------------------------------
// The output sink
// ---------------------------------------------------------------------------

// The extractor's sink takes the decoder's output into its 2048-byte buffer
// and passes on each full buffer, wherever the buffer stood when the stream
// began: here 1000 bytes in.
TEST_F(StreamEdges, TheSinkPassesOnWholeBuffersFromAnyCount) {
  const std::string data = support::TextLike(40000, 3);
  StreamWriter w;
  w.Stored(true, data);
  const std::string stream = w.Finish();
  state.outputBuffer = static_cast<uint8_t*>(LocalAlloc(LMEM_ZEROINIT, TRANSFER_BUFFER_SIZE));
  std::memset(state.outputBuffer, 'x', 1000);
  state.outputPtr = state.outputBuffer + 1000;
  state.outputCount = 1000;
  state.crc = 0xFFFFFFFF;
  const std::string path = dir / "output";
  state.outputFile = _lcreat(path.c_str(), 0);
  const RunWindow quiet = {[] {}, [] { return BOOL{FALSE}; }};
  state.runWindow = &quiet;
  struct Input {
    const std::string* stream;
    bool given;
  } input = {&stream, false};
  const DecoderIo io = {[](void* context, const uint8_t** bytes) {
                          Input& in = *static_cast<Input*>(context);
                          if (in.given) return uint32_t{0};
                          in.given = true;
                          *bytes = reinterpret_cast<const uint8_t*>(in.stream->data());
                          return static_cast<uint32_t>(in.stream->size());
                        },
                        [](void*, const uint8_t* bytes, uint32_t count) { WriteEntryData(bytes, count); }, &input};
  EXPECT_EQ(DecodeStream(state.decoder, io), DECODE_OK);
  _lclose(state.outputFile);
  state.outputFile = 0;
  state.runWindow = nullptr;
  // The sink was flushed each time it held 2048 bytes, the 1000 included.
  EXPECT_EQ(state.outputCount, (1000 + data.size()) % 2048);
  const std::string written = support::ReadFile(path);
  EXPECT_EQ(written.size(), (1000 + data.size()) / 2048 * 2048);
  const std::string all = written + std::string(reinterpret_cast<char*>(state.outputBuffer), state.outputCount);
  EXPECT_TRUE(all == std::string(1000, 'x') + data);
  LocalFree(state.outputBuffer);
  state.outputBuffer = nullptr;
}

TEST_F(StreamEdges, OutputPastTheDestinationIsRefused) {
  // 40000 bytes through a Huffman block into a destination of 35000, with a
  // guard after it: the window passed on when it fills (32768 bytes) fits,
  // the rest passed on at the end does not.
  const std::string data = support::TextLike(40000, 4);
  const std::string stream = support::RawDeflate(data, 6);
  std::vector<uint8_t> input(stream.begin(), stream.end());
  std::string destination(35000 + 64, '#');
  size_t produced = 0;
  EXPECT_EQ(DecodeBuffer(state.decoder, input.data(), input.size(), reinterpret_cast<uint8_t*>(destination.data()),
                         35000, &produced),
            DECODE_NO_ROOM);
  // Whole pieces only: the piece that would not fit was not written.
  EXPECT_EQ(produced, 32768u);
  EXPECT_EQ(destination.substr(0, 32768), data.substr(0, 32768));
  EXPECT_EQ(destination.substr(32768), std::string(35000 + 64 - 32768, '#'));
}

TEST_F(StreamEdges, NoMemoryForATable) {
  // Each fixed code takes one block, its root wide enough for every code.
  // A refusal for the first code, and for the second code's root, both end
  // the stream with DECODE_NO_MEMORY (the extractor shows the stop box for
  // it) and leave no block behind (checked by the fixture). A refusal in the
  // middle of a code: HuffmanTable tests.
  const std::string stream = StreamWriter().Header(true, 1).FixedLiteral('a').FixedLiteral(256).Finish();
  for (const int granted : {0, 1}) {
    SCOPED_TRACE(testing::Message() << granted << " blocks granted");
    platform_test::FailAllocations(granted);
    EXPECT_EQ(DecodeFromMemory(stream, 100).result, DECODE_NO_MEMORY);
    platform_test::FailAllocations(-1, 0);
    EXPECT_EQ(platform_test::LiveBlocks(), liveBlocks);
  }
  EXPECT_EQ(DecodeFromMemory(stream, 100).output, "a");
}

}  // namespace
