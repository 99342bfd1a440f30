// korvex-pack's reader of a ZIP input: any bytes are read and checked, and
// end either with the entries or with a refusal (PackError); never a crash,
// a hang or a sanitizer report.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "tools/pack/fail.h"
#include "tools/pack/zip_input.h"

namespace {

const std::string& Input() {
  static std::string path = [] {
    const char* base = std::getenv("TMPDIR");
    std::string pattern = std::string(base && *base ? base : "/tmp") + "/korvex-fuzz-XXXXXX";
    if (!mkdtemp(pattern.data())) std::abort();
    return pattern + "/input.zip";
  }();
  return path;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FILE* file = std::fopen(Input().c_str(), "wb");
  if (!file) std::abort();
  if (size) std::fwrite(data, 1, size, file);
  std::fclose(file);
  try {
    ZipInput zip = ReadZip(Input());
    CloseInput(zip.file);
  } catch (const PackError&) {
  }
  return 0;
}
