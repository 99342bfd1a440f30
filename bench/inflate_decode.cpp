// The deflate decoder against libdeflate and zlib, in process, on the same
// raw deflate streams:
//
//   text   ~100 MB of text-like data (words, punctuation, numbers), deflated
//          by zlib at level 9
//   mixed  ~100 MB of real files of this machine, shared libraries and text
//          in turn (/usr/lib, /usr/share), deflated by zlib at level 6
//
// The decoder runs as in an extraction: input through the byte source from
// a file, 2048 bytes per read, and output through the window into memory
// (no CRC, no write, no poll), so the figure is the decoder's own. libdeflate and zlib get their best case: the whole stream
// in memory and the whole output buffer in one call. libdeflate is a
// benchmark-only comparison, left out when the build found no libdeflate.
//
// Each decoder runs in turn, round after round; a round's time is the
// thread's processor time, which other work on a shared machine disturbs far
// less than the clock. Prints MB/s of output (best and median of the
// rounds) and the ratios; it never fails on the figures.
//
//   bench_inflate_decode [ROUNDS]
#include <time.h>
#include <zlib.h>
#ifdef KORVEX_HAVE_LIBDEFLATE
#include <libdeflate.h>
#endif

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "app/startup.h"
#include "base/state.h"
#include "inflate/inflate.h"
#include "platform/winapi.h"
#include "unzip/byte_source.h"

namespace fs = std::filesystem;

namespace {

constexpr size_t DATA_SIZE = 100 * 1000 * 1000;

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

// The regular files under a folder, in name order.
std::vector<fs::path> FilesUnder(const fs::path& root) {
  std::vector<fs::path> found;
  std::error_code ec;
  for (auto it = fs::recursive_directory_iterator(root, fs::directory_options::skip_permission_denied, ec);
       it != fs::recursive_directory_iterator(); it.increment(ec)) {
    if (ec) break;
    if (!it->is_symlink() && it->is_regular_file(ec)) found.push_back(it->path());
  }
  std::sort(found.begin(), found.end());
  return found;
}

// Real files one after another, as an archive of a program's install holds
// them: a shared library, then text, and so on, each whole.
std::string Mixed(size_t size) {
  std::vector<fs::path> libraries = FilesUnder("/usr/lib/x86_64-linux-gnu");
  std::vector<fs::path> texts = FilesUnder("/usr/share/doc");
  std::string out;
  out.reserve(size);
  size_t nextLibrary = 0, nextText = 0;
  for (bool library = true; out.size() < size && (nextLibrary < libraries.size() || nextText < texts.size());
       library = !library) {
    const std::vector<fs::path>& list = library ? libraries : texts;
    size_t& next = library ? nextLibrary : nextText;
    // About 256 KB of each kind in turn.
    for (size_t taken = 0; next < list.size() && taken < 256 * 1024 && out.size() < size; next++) {
      const fs::path& p = list[next];
      const bool wanted = library ? p.filename().string().find(".so") != std::string::npos : p.extension() != ".gz";
      if (!wanted) continue;
      std::ifstream in(p, std::ios::binary);
      std::string content((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
      content.resize(std::min(content.size(), size - out.size()));
      out += content;
      taken += content.size();
    }
  }
  return out;
}

std::string Deflate(const std::string& data, int level) {
  z_stream z = {};
  deflateInit2(&z, level, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY);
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

double ThreadSeconds() {
  timespec t;
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

// Where the decoded bytes go: copied into the output vector, as far as it
// has room.
struct Output {
  uint8_t* at;
  uint8_t* end;
};

// A decoder over one stream: its processor time, or a negative number when
// it failed or gave other bytes.
using Decode = std::function<double(const std::string& stream, std::vector<uint8_t>& output, size_t expected)>;

double Ours(const std::string& path, const std::string& stream, std::vector<uint8_t>& output, size_t expected) {
  state.packageFile = _lopen(path.c_str(), OF_READ);
  if (state.packageFile == HFILE_ERROR) return -1;
  state.entry.compressedSize = static_cast<uint32_t>(stream.size());
  state.inputCount = 0;
  Output out = {output.data(), output.data() + output.size()};
  const DecoderIo io = {[](void*, const uint8_t** bytes) { return ReadEntryData(bytes); },
                        [](void* context, const uint8_t* bytes, uint32_t count) {
                          Output& o = *static_cast<Output*>(context);
                          const size_t n = std::min<size_t>(count, static_cast<size_t>(o.end - o.at));
                          std::memcpy(o.at, bytes, n);
                          o.at += n;
                        },
                        &out};
  const double start = ThreadSeconds();
  const uint16_t result = DecodeStream(state.decoder, io);
  const double seconds = ThreadSeconds() - start;
  const size_t produced = static_cast<size_t>(out.at - output.data());
  _lclose(state.packageFile);
  state.packageFile = 0;
  return result == DECODE_OK && produced == expected ? seconds : -1;
}

double Zlib(const std::string& stream, std::vector<uint8_t>& output, size_t expected) {
  z_stream z = {};
  inflateInit2(&z, -15);
  const double start = ThreadSeconds();
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(stream.data()));
  z.avail_in = static_cast<uInt>(stream.size());
  z.next_out = output.data();
  z.avail_out = static_cast<uInt>(output.size());
  const int status = inflate(&z, Z_FINISH);
  const double seconds = ThreadSeconds() - start;
  const size_t produced = z.total_out;
  inflateEnd(&z);
  return status == Z_STREAM_END && produced == expected ? seconds : -1;
}

#ifdef KORVEX_HAVE_LIBDEFLATE
double Libdeflate(const std::string& stream, std::vector<uint8_t>& output, size_t expected) {
  libdeflate_decompressor* d = libdeflate_alloc_decompressor();
  if (d == nullptr) return -1;
  size_t produced = 0;
  const double start = ThreadSeconds();
  const libdeflate_result result =
      libdeflate_deflate_decompress(d, stream.data(), stream.size(), output.data(), output.size(), &produced);
  const double seconds = ThreadSeconds() - start;
  libdeflate_free_decompressor(d);
  return result == LIBDEFLATE_SUCCESS && produced == expected ? seconds : -1;
}
#endif

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  const size_t n = v.size();
  return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

void Compare(const char* name, const std::string& data, int level, int rounds) {
  const std::string stream = Deflate(data, level);
  const std::string path = (fs::temp_directory_path() / "korvex_bench_inflate.bin").string();
  std::ofstream(path, std::ios::binary).write(stream.data(), static_cast<std::streamsize>(stream.size()));
  std::printf("\n%s: %.1f MB, deflated at level %d to %.1f%%\n", name, static_cast<double>(data.size()) / 1e6, level,
              100.0 * static_cast<double>(stream.size()) / static_cast<double>(data.size()));

  struct Contender {
    const char* name;
    Decode decode;
    std::vector<double> times;
  };
  std::vector<Contender> contenders;
  contenders.push_back({"DecodeStream (2048-byte reads, window, sink)",
                        [&](const std::string& s, std::vector<uint8_t>& o, size_t e) { return Ours(path, s, o, e); },
                        {}});
#ifdef KORVEX_HAVE_LIBDEFLATE
  contenders.push_back({"libdeflate (one call, all in memory)", Libdeflate, {}});
#endif
  contenders.push_back({"zlib inflate (one call, all in memory)", Zlib, {}});

  std::vector<uint8_t> output(data.size() + 1);
  bool ok = true;
  for (int round = 0; round < rounds; round++) {
    for (Contender& c : contenders) {
      std::memset(output.data(), 0, output.size());
      const double t = c.decode(stream, output, data.size());
      ok = ok && t > 0 && std::memcmp(output.data(), data.data(), data.size()) == 0;
      c.times.push_back(t);
    }
  }
  fs::remove(path);
  if (!ok) std::printf("WARNING: a decode failed or its output differed\n");

  const double mb = static_cast<double>(data.size()) / 1e6;
  for (const Contender& c : contenders) {
    std::printf("  %-46s %7.1f MB/s best, %7.1f median\n", c.name,
                mb / *std::min_element(c.times.begin(), c.times.end()), mb / Median(c.times));
  }
  for (size_t i = 1; i < contenders.size(); i++) {
    // Ratios of the medians, round by round.
    std::vector<double> ratios;
    for (int r = 0; r < rounds; r++) ratios.push_back(contenders[i].times[r] / contenders[0].times[r]);
    std::printf("  speed of DecodeStream / %s: %.2f (median of the rounds' ratios, %.2f to %.2f)\n",
                contenders[i].name, Median(ratios), *std::min_element(ratios.begin(), ratios.end()),
                *std::max_element(ratios.begin(), ratios.end()));
  }
}

}  // namespace

int main(int argc, char** argv) {
  const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 7;
  ResetExtractorForTests();
  state.decoder.window = static_cast<uint8_t*>(LocalAlloc(LMEM_ZEROINIT, WINDOW_BLOCK_SIZE));
  state.inputBuffer = static_cast<uint8_t*>(LocalAlloc(LMEM_ZEROINIT, TRANSFER_BUFFER_SIZE));
  state.outputBuffer = static_cast<uint8_t*>(LocalAlloc(LMEM_ZEROINIT, TRANSFER_BUFFER_SIZE));

  std::printf("%d rounds, each decoder in turn; processor time of the decoding thread\n", rounds);
  Compare("text", TextLike(DATA_SIZE), 9, rounds);
  const std::string mixed = Mixed(DATA_SIZE);
  Compare("mixed (shared libraries and text of this machine)", mixed, 6, rounds);

  ResetExtractorForTests();
  return 0;
}
