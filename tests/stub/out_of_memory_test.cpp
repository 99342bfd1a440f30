// The shipped stub out of memory: never an end by a signal. Before the
// recovery point is armed the package could not start (one line on standard
// error, exit status 255); in a run, the "not enough memory" box and exit
// status 1, the file being written keeping what was written of it.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>

#include "tests/support/support.h"

namespace {

const std::string SHIM = std::string(KORVEX_BUILD_DIR) + "/tests/bin/libraces.so";
const std::string LINE = "Korvex Self-Extractor: not enough memory\n";

}  // namespace

TEST(Stub, OutOfMemoryEndsWithItsMessageNeverBySignal) {
#ifdef KORVEX_SANITIZE
  GTEST_SKIP() << "the sanitizer's allocator is not the C library's";
#endif
  support::TempDir dir;
  support::WriteFile(dir / "input/big.bin", support::RandomBytes(200000, 5));
  std::string package = support::Pack({}, dir / "package", dir / "input");
  support::WriteFile(dir / "script", "type 106 " + dir / "out" + "\nclick 1\n");
  std::map<std::string, std::string> env = {{"KORVEX_SCRIPT", dir / "script"},
                                            {"KORVEX_TRANSCRIPT", dir / "transcript"},
                                            {"LD_PRELOAD", SHIM}};

  // No memory from the start.
  env["RACES_NO_MEMORY_AT_START"] = "1";
  support::ProcessResult start = support::Run({package}, env);
  EXPECT_EQ(start.exitCode, 255);
  EXPECT_EQ(start.err, LINE);
  env.erase("RACES_NO_MEMORY_AT_START");

  // None left once the run has made its first file.
  env["RACES_WHEN"] = "create:big.bin";
  env["RACES_DO"] = "no memory";
  support::ProcessResult run = support::Run({package}, env);
  EXPECT_EQ(run.exitCode, 1) << run.err;
  std::string transcript = support::ReadFile(dir / "transcript");
  const std::string box = "box none 0x10 \"Korvex Self-Extractor\" \"not enough memory\" -> OK\nexit 1\n";
  EXPECT_EQ(transcript.substr(transcript.size() - std::min(transcript.size(), box.size())), box) << transcript;
  EXPECT_TRUE(support::FileExists(dir / "out/big.bin"));

  // Address-space limits across the start: each run ends by an exit status
  // (127 is the loader's, which cannot map libc), never by a signal.
  for (int kb = 1024; kb <= 6144; kb += 64) {
    SCOPED_TRACE(std::to_string(kb) + " KB");
    support::ProcessResult limited = support::Run(
        {"/usr/bin/prlimit", "--as=" + std::to_string(kb * 1024), package},
        {{"KORVEX_SCRIPT", dir / "script"}, {"KORVEX_TRANSCRIPT", dir / "transcript"}});
    EXPECT_TRUE(limited.exitCode == 0 || limited.exitCode == 1 || limited.exitCode == 127 ||
                limited.exitCode == 255)
        << limited.exitCode << " " << limited.err;
    if (limited.exitCode == 255) {
      EXPECT_EQ(limited.err, LINE);
    }
  }
}
