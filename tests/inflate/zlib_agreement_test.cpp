// The decoder against zlib: every level and strategy of zlib's deflate, on
// text, binary and random data, at sizes around the output buffer (2048),
// the window (32768) and well beyond.
#include <zlib.h>

#include <string>
#include <tuple>

#include "tests/inflate/inflate_fixture.h"
#include "tests/support/zip_builder.h"

namespace {

enum class Kind { TEXT, BINARY, RANDOM };

// Records of slowly changing little-endian numbers and flags, as in a table
// of a program's data: short repeats at odd distances, many distinct bytes.
std::string BinaryLike(size_t size, uint32_t seed) {
  std::string data = support::RandomBytes(size, seed);
  uint32_t value = seed;
  for (size_t i = 0; i + 12 <= size; i += 12) {
    value += static_cast<uint8_t>(data[i]) % 7;
    for (int b = 0; b < 4; b++) data[i + b] = static_cast<char>(value >> (8 * b));
    for (int b = 4; b < 8; b++) data[i + b] = 0;
    data[i + 8] = static_cast<char>(data[i + 8] & 0x0F);
  }
  return data;
}

std::string Data(Kind kind, size_t size) {
  switch (kind) {
    case Kind::TEXT:
      return support::TextLike(size, 11);
    case Kind::BINARY:
      return BinaryLike(size, 12);
    case Kind::RANDOM:
      break;
  }
  return support::RandomBytes(size, 13);
}

const char* KindName(Kind kind) { return kind == Kind::TEXT ? "Text" : kind == Kind::BINARY ? "Binary" : "Random"; }

class ZlibAgreement : public InflateTest, public ::testing::WithParamInterface<std::tuple<Kind, size_t>> {};

TEST_P(ZlibAgreement, EveryLevelAndStrategy) {
  const auto [kind, size] = GetParam();
  const std::string data = Data(kind, size);
  static const int STRATEGIES[] = {Z_DEFAULT_STRATEGY, Z_FILTERED, Z_HUFFMAN_ONLY, Z_RLE, Z_FIXED};
  for (int level = 0; level <= 9; level++) {
    for (int strategy : STRATEGIES) {
      SCOPED_TRACE(testing::Message() << "level " << level << ", strategy " << strategy);
      const std::string stream = support::RawDeflate(data, level, strategy);
      // A byte of room to spare, so that output beyond the data would show.
      const Decoded decoded = Decode(stream, size + 1);
      ASSERT_EQ(decoded.result, 0);
      ASSERT_EQ(decoded.output.size(), data.size());
      ASSERT_TRUE(decoded.output == data) << "the output differs from the data";
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Sizes, ZlibAgreement,
                         ::testing::Combine(::testing::Values(Kind::TEXT, Kind::BINARY, Kind::RANDOM),
                                            ::testing::Values(0, 1, 2047, 2048, 2049, 32767, 32768, 32769,
                                                              2500000)),
                         [](const auto& instance) {
                           return std::string(KindName(std::get<0>(instance.param))) + "_" +
                                  std::to_string(std::get<1>(instance.param));
                         });

}  // namespace
