// CRC-32 throughput: the stub's update (carry-less multiply where the
// processor has it), its tables alone, and zlib's crc32, over 2048-byte
// pieces as the output sink passes them and over one large block.
//
//   build/bench/bench_crc32 [MEGABYTES]
//
// A benchmark: it prints figures and never fails on them.
#include <zlib.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>

#include "base/state.h"
#include "unzip/crc.h"

namespace {

template <typename F>
double GbPerSecond(size_t bytes, F&& run) {
  double best = 1e9;
  for (int round = 0; round < 5; round++) {
    auto start = std::chrono::steady_clock::now();
    run();
    best = std::min(best, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
  }
  return static_cast<double>(bytes) / best / 1e9;
}

}  // namespace

int main(int argc, char** argv) {
  size_t megabytes = argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 64;
  std::string data(megabytes << 20, '\0');
  std::mt19937 rng(1);
  for (char& c : data) c = static_cast<char>(rng());
  const uint8_t* p = reinterpret_cast<const uint8_t*>(data.data());
  BuildCrcTable();
  uint32_t results[3] = {};
  for (size_t piece : {size_t{2048}, data.size()}) {
    double stub = GbPerSecond(data.size(), [&] {
      state.crc = 0xFFFFFFFF;
      for (size_t at = 0; at < data.size(); at += piece) {
        UpdateCrc(p + at, static_cast<uint32_t>(std::min(piece, data.size() - at)));
      }
      results[0] = ~state.crc;
    });
    double tables = GbPerSecond(data.size(), [&] {
      uint32_t c = 0xFFFFFFFF;
      for (size_t at = 0; at < data.size(); at += piece) c = UpdateCrcPortable(c, p + at, std::min(piece, data.size() - at));
      results[1] = ~c;
    });
    double zlib = GbPerSecond(data.size(), [&] {
      uLong c = crc32(0, nullptr, 0);
      for (size_t at = 0; at < data.size(); at += piece) {
        c = crc32(c, p + at, static_cast<uInt>(std::min(piece, data.size() - at)));
      }
      results[2] = static_cast<uint32_t>(c);
    });
    std::printf("%zu MB in pieces of %zu bytes: stub %.2f GB/s (carry-less multiply %s), tables %.2f GB/s, zlib %.2f GB/s%s\n",
                megabytes, piece, stub, CrcClmulAvailable() ? "used" : "not available", tables, zlib,
                results[0] == results[1] && results[1] == results[2] ? "" : "  (RESULTS DIFFER)");
  }
  return 0;
}
