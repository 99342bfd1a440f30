// korvex-pack's reader of a ZIP input: any bytes are read and checked, and
// end either with the entries or with a refusal (PackError); never a crash,
// a hang or a sanitizer report.
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "fuzz/fuzz_target.h"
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
  // A refusal ends korvex-pack, which leaves the input's descriptor to the
  // exit: here it is closed, or the runs would use up the descriptors. The
  // input is opened on the lowest one free.
  int free = dup(0);
  if (free >= 0) close(free);
  try {
    ZipInput zip = ReadZip(Input());
    CloseInput(zip.file);
  } catch (const PackError&) {
    if (free >= 0 && fcntl(free, F_GETFD) != -1) close(free);
  }
  return 0;
}
