// The decoder on a buffer (DecodeBuffer) against zlib's inflate.
//
// zlib is given a zeroed 32 KB dictionary, as our window starts zeroed, so
// that distances reaching before the stream's start mean the same to both.
// Where zlib decodes the stream, the decoder must give the same bytes and
// succeed. Where zlib finds the data bad, the decoder must fail too, except
// for its documented differences: a code-length code of one 1-bit code is
// taken (zlib: "invalid code lengths set"), a block without an end-of-block
// code is decoded until it fails, and a cut stream is completed by the
// repeated last byte (zlib runs out of input: no verdict to compare).
#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "fuzz/fuzz_target.h"
#include "inflate/inflate.h"

namespace {

// Larger than any output compared: a stream that decodes to more is cut
// off by both and compared no further.
constexpr size_t ROOM = 1 << 18;

void Check(bool condition, const char* what) {
  if (!condition) {
    std::fprintf(stderr, "decoder and zlib disagree: %s\n", what);
    std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // The window, zero-filled as the extractor's is.
  static std::vector<uint8_t> window(WINDOW_BLOCK_SIZE);
  std::fill(window.begin(), window.end(), 0);
  DecoderState decoder = {window.data(), 0, nullptr};

  // Copied so that a read past the end shows under AddressSanitizer.
  std::vector<uint8_t> input(data, data + size);
  static std::vector<uint8_t> ours(ROOM);
  size_t produced = 0;
  const uint16_t result = DecodeBuffer(decoder, input.data(), size, ours.data(), ROOM, &produced);
  const bool overflow = result == DECODE_NO_ROOM;  // more output than the room

  static std::vector<uint8_t> theirs(ROOM);
  static const std::vector<uint8_t> zeros(WINDOW_SIZE, 0);
  z_stream z = {};
  if (inflateInit2(&z, -15) != Z_OK) std::abort();
  inflateSetDictionary(&z, zeros.data(), WINDOW_SIZE);
  z.next_in = input.data();
  z.avail_in = static_cast<uInt>(size);
  z.next_out = theirs.data();
  z.avail_out = static_cast<uInt>(ROOM);
  int zresult = inflate(&z, Z_FINISH);
  bool oneBitCodeLengths = zresult == Z_DATA_ERROR && z.msg && std::strcmp(z.msg, "invalid code lengths set") == 0;
  if (zresult == Z_STREAM_END) {
    Check(!overflow, "the decoder ran out of room");
    Check(result == DECODE_OK, "zlib decoded what the decoder gave up on");
    Check(produced == z.total_out, "different lengths");
    Check(std::memcmp(ours.data(), theirs.data(), produced) == 0, "different bytes");
  } else if (zresult == Z_DATA_ERROR && !oneBitCodeLengths) {
    Check(overflow || result != DECODE_OK, "the decoder took data zlib finds bad");
  }
  inflateEnd(&z);
  return 0;
}
