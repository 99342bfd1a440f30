// Streams cut short or damaged: decoding always ends, never writes past its
// destination, and a failed stream passes on only whole windows.
#include <random>
#include <string>

#include "tests/inflate/inflate_fixture.h"
#include "tests/inflate/stream_writer.h"
#include "tests/support/zip_builder.h"
#include "unzip/byte_source.h"

namespace {

using Truncation = InflateTest;

// What a stream cut short may have produced. Failing, it passes on whole
// windows of the data only. It may also end with result 0: the decoder may
// take one byte past the end of the input (the lookahead of the last code),
// and that byte repeats the last one, whose bits can happen to finish the
// stream.
void ExpectEndedWell(const Decoded& decoded, const std::string& data) {
  if (decoded.result == 0) return;
  EXPECT_EQ(decoded.output.size() % 32768, 0u);
  EXPECT_TRUE(data.compare(0, decoded.output.size(), decoded.output) == 0);
}

TEST_F(Truncation, EveryCutOfShortStreams) {
  const std::string text = support::TextLike(6000, 21);
  struct Case {
    const char* what;
    std::string stream;
  };
  const Case cases[] = {
      {"stored", support::RawDeflate(text, 0)},
      {"fixed", support::RawDeflate(text, 9, 4 /* Z_FIXED */)},
      {"dynamic", support::RawDeflate(text, 9)},
      {"dynamic, Huffman only", support::RawDeflate(text, 9, 2 /* Z_HUFFMAN_ONLY */)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    for (size_t cut = 0; cut < c.stream.size(); cut++) {
      SCOPED_TRACE(testing::Message() << "cut at " << cut << " of " << c.stream.size());
      const Decoded decoded = DecodeFromMemory(c.stream.substr(0, cut), text.size() + 65536);
      ExpectEndedWell(decoded, text);
      if (HasFailure()) return;
    }
  }
}

TEST_F(Truncation, CutsOfALongStreamReadFromAFile) {
  // Several windows, read in 2048-byte pieces: cut around each piece's end
  // (where the decoder changes pace) and at a stride in between.
  const std::string text = support::TextLike(200000, 22);
  const std::string stream = support::RawDeflate(text, 6);
  for (size_t cut = 1; cut < stream.size(); cut += (cut % 2048 < 6 || cut % 2048 > 2042) ? 1 : 211) {
    SCOPED_TRACE(testing::Message() << "cut at " << cut << " of " << stream.size());
    ExpectEndedWell(DecodeFromFile(stream.substr(0, cut), text.size() + 65536), text);
    if (HasFailure()) return;
  }
}

TEST_F(Truncation, DamagedStreamsEnd) {
  // Random bytes as a stream, and valid streams with one bit flipped. Each
  // ends with a result, or is refused when it decodes past its destination.
  auto Ends = [this](const std::string& stream, size_t room) {
    const uint16_t result = DecodeFromMemory(stream, room).result;
    EXPECT_TRUE(result <= DECODE_BAD_CODE || result == DECODE_NO_ROOM) << result;
  };
  std::mt19937 rng(23);
  for (int i = 0; i < 3000; i++) Ends(support::RandomBytes(1 + rng() % 600, static_cast<uint32_t>(i)), 70000);
  const std::string text = support::TextLike(50000, 24);
  for (const int level : {1, 9}) {
    const std::string stream = support::RawDeflate(text, level);
    for (int i = 0; i < 1500; i++) {
      std::string damaged = stream;
      const size_t bit = rng() % (damaged.size() * 8);
      damaged[bit / 8] = static_cast<char>(damaged[bit / 8] ^ (1 << (bit % 8)));
      Ends(damaged, text.size() + 1000);
    }
  }
}

}  // namespace
