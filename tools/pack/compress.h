// Raw deflate through zlib: the stub's decoder takes RFC 1951 streams with
// no zlib header or trailer.
#pragma once

#include <zlib.h>

#include <string>

// Deflates a whole buffer at the level (0 to 9).
std::string RawDeflate(const std::string& data, int level);

// A deflate stream fed piece by piece. A refusal midway unwinds through
// it, so it ends its zlib stream itself if EndDeflate was not reached.
struct Deflater {
  z_stream stream = {};
  bool open = false;
  Deflater() = default;
  Deflater(const Deflater&) = delete;
  Deflater& operator=(const Deflater&) = delete;
  ~Deflater() {
    if (open) deflateEnd(&stream);
  }
};

void BeginDeflate(Deflater& d, int level);
// Appends to `out` what the stream yields for `data`; `finish` ends it.
void DeflatePiece(Deflater& d, const char* data, size_t size, bool finish, std::string& out);
void EndDeflate(Deflater& d);
