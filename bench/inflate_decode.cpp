// The deflate decoder against zlib's inflate on ~100 MB of text-like data
// deflated by zlib at level 9.
//
// The decoder runs as in an extraction: input through the byte source from
// a file, 2048 bytes per read, and output through the window into the sink,
// here in memory mode (no CRC, no write, no poll), so the figure is the
// decoder's own. zlib gets its best case: the whole stream in memory and
// the whole output buffer in one call. Prints MB/s of output for each and
// their ratio; it never fails on the figures.
#include <zlib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "app/startup.h"
#include "base/state.h"
#include "inflate/inflate.h"
#include "platform/winapi.h"
#include "unzip/byte_source.h"

namespace {

constexpr size_t DATA_SIZE = 100 * 1000 * 1000;
constexpr int ROUNDS = 3;

// Words, punctuation and the odd number: compresses about as real text.
std::string TextLike(size_t size) {
  static const char* const WORDS[] = {
      "the",    "archive", "entry",   "folder",  "window", "stream", "block",    "header",    "record",
      "table",  "of",      "and",     "to",      "in",     "is",     "a",        "file",      "data",
      "unzip",  "package", "settings", "code",   "length", "end",    "distance", "directory", "literal",
      "offset", "central", "checksum", "program", "user",  "press",  "button",   "dialog",    "message"};
  std::mt19937 rng(2024);
  std::string out;
  out.reserve(size + 32);
  while (out.size() < size) {
    out += WORDS[rng() % (sizeof WORDS / sizeof WORDS[0])];
    const uint32_t r = rng() % 16;
    out += r == 0 ? ".\n" : r == 1 ? ", " : " ";
    if (rng() % 97 == 0) out += std::to_string(rng() % 100000);
  }
  out.resize(size);
  return out;
}

std::string Deflate(const std::string& data) {
  z_stream z = {};
  deflateInit2(&z, 9, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY);
  std::string out(deflateBound(&z, data.size()), '\0');
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
  z.avail_in = static_cast<uInt>(data.size());
  z.next_out = reinterpret_cast<Bytef*>(out.data());
  z.avail_out = static_cast<uInt>(out.size());
  deflate(&z, Z_FINISH);
  out.resize(z.total_out);
  deflateEnd(&z);
  return out;
}

double Seconds(std::chrono::steady_clock::time_point since) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

// One run of DecodeStream over the stream in the file; its time, or a
// negative number when it failed.
double DecodeOnce(const std::string& path, uint32_t streamSize, std::vector<uint8_t>& output) {
  state.packageFile = _lopen(path.c_str(), OF_READ);
  if (state.packageFile == HFILE_ERROR) return -1;
  state.entry.compressedSize = streamSize;
  state.inputCount = 0;
  state.outputPtr = output.data();
  state.outputEnd = output.data() + output.size();
  state.outputCount = 0;
  state.memoryOutput = 1;
  const auto start = std::chrono::steady_clock::now();
  const uint16_t result = DecodeStream(state.decoder);
  const double seconds = Seconds(start);
  const size_t produced = static_cast<size_t>(state.outputPtr - output.data());
  EndMemoryMode();
  _lclose(state.packageFile);
  state.packageFile = 0;
  return result == DECODE_OK && produced == DATA_SIZE ? seconds : -1;
}

double InflateOnce(const std::string& stream, std::vector<uint8_t>& output) {
  z_stream z = {};
  inflateInit2(&z, -15);
  const auto start = std::chrono::steady_clock::now();
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(stream.data()));
  z.avail_in = static_cast<uInt>(stream.size());
  z.next_out = output.data();
  z.avail_out = static_cast<uInt>(output.size());
  const int status = inflate(&z, Z_FINISH);
  const double seconds = Seconds(start);
  const size_t produced = z.total_out;
  inflateEnd(&z);
  return status == Z_STREAM_END && produced == DATA_SIZE ? seconds : -1;
}

}  // namespace

int main() {
  std::printf("Preparing %zu MB of text-like data, deflated at level 9...\n", DATA_SIZE / 1000000);
  const std::string data = TextLike(DATA_SIZE);
  const std::string stream = Deflate(data);
  const std::string path = (std::filesystem::temp_directory_path() / "korvex_bench_inflate.bin").string();
  std::ofstream(path, std::ios::binary).write(stream.data(), static_cast<std::streamsize>(stream.size()));
  std::printf("stream: %zu bytes (%.1f%% of the data)\n", stream.size(), 100.0 * static_cast<double>(stream.size()) / static_cast<double>(data.size()));

  ResetExtractorForTests();
  state.decoder.window = static_cast<uint8_t*>(LocalAlloc(LMEM_ZEROINIT, WINDOW_BLOCK_SIZE));
  AllocBuffers();
  std::vector<uint8_t> output(DATA_SIZE + 1);

  double ours = 1e9;
  double zlib = 1e9;
  bool ok = true;
  for (int round = 0; round < ROUNDS; round++) {
    const double a = DecodeOnce(path, static_cast<uint32_t>(stream.size()), output);
    ok = ok && a >= 0 && std::memcmp(output.data(), data.data(), DATA_SIZE) == 0;
    const double b = InflateOnce(stream, output);
    ok = ok && b >= 0;
    ours = std::min(ours, a);
    zlib = std::min(zlib, b);
  }
  std::filesystem::remove(path);
  ResetExtractorForTests();

  if (!ok) std::printf("WARNING: a decode failed or its output differed\n");
  const double mb = DATA_SIZE / 1e6;
  std::printf("DecodeStream (file source, 2048-byte reads): %7.1f MB/s  (%.3f s, best of %d)\n", mb / ours, ours,
              ROUNDS);
  std::printf("zlib inflate (one call, all in memory):      %7.1f MB/s  (%.3f s, best of %d)\n", mb / zlib, zlib,
              ROUNDS);
  std::printf("speed of DecodeStream / zlib: %.2fx\n", zlib / ours);
  return 0;
}
