/*
 * Wraps zlib's deflate to make raw RFC 1951 streams, either from a whole buffer or piece by piece.
 * The order is BeginDeflate, then DeflatePiece until a call with finish set, then EndDeflate. The
 * Deflater's open flag tells its destructor whether deflateEnd is still owed.
 */
#include "tools/pack/compress.h"

#include "tools/pack/fail.h"

namespace {

// Negative window bits ask zlib for a raw stream; 15 is the full 32 KB
// window the stub's decoder keeps.
constexpr int RAW_WINDOW_BITS = -15;
constexpr int MEMORY_LEVEL = 9;

}  // namespace

void BeginDeflate(Deflater& d, int level) {
  d.stream = {};
  if (deflateInit2(&d.stream, level, Z_DEFLATED, RAW_WINDOW_BITS, MEMORY_LEVEL, Z_DEFAULT_STRATEGY) != Z_OK) {
    Fail("zlib cannot start a deflate stream");
  }
  // Set only after deflateInit2 succeeded, so the destructor never ends a stream zlib never
  // started.
  d.open = true;
}

void DeflatePiece(Deflater& d, const char* data, size_t size, bool finish, std::string& out) {
  char buffer[65536];
  d.stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data));
  d.stream.avail_in = static_cast<uInt>(size);
  for (;;) {
    d.stream.next_out = reinterpret_cast<Bytef*>(buffer);
    d.stream.avail_out = sizeof buffer;
    int result = deflate(&d.stream, finish ? Z_FINISH : Z_NO_FLUSH);
    if (result == Z_STREAM_ERROR) Fail("zlib failed while deflating");
    out.append(buffer, sizeof buffer - d.stream.avail_out);
    // Without finish, the loop stops once every input byte is taken and the buffer was not filled,
    // since a full buffer may leave output still pending.
    if (finish ? result == Z_STREAM_END : d.stream.avail_in == 0 && d.stream.avail_out != 0) break;
  }
}

void EndDeflate(Deflater& d) {
  deflateEnd(&d.stream);
  d.open = false;
}

std::string RawDeflate(const std::string& data, int level) {
  Deflater d;
  BeginDeflate(d, level);
  std::string out;
  DeflatePiece(d, data.data(), data.size(), true, out);
  EndDeflate(d);
  return out;
}
