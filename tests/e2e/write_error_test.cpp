// Write errors of output files, wherever the host meets them: a shim makes
// one write (or the close) of one file fail in the package's process.
#include <algorithm>
#include <cerrno>
#include <filesystem>

#include "tests/e2e/e2e_fixture.h"

TEST_F(E2eTest, EveryWriteErrorEndsTheRunAndLeavesOnlyWrittenData) {
  POSIX_HOST_ONLY("the shim that fails writes is preloaded into a Linux process");
  // Written behind in 64 KB pieces: the first and the second go out while
  // the entry is decoded, the rest only when the file is stamped and closed.
  std::string folder = dir / "big";
  std::string data = support::RandomBytes(150000, 21);
  support::WriteFile(folder + "/first.txt", "first\n");
  support::WriteFile(folder + "/big.bin", data);
  std::string package = Pack({"-0"}, folder);
  std::string shownPath = out + "/big.bin";
  struct Case {
    const char* at;
    const char* what;
  };
  // "2+": the disk refuses every write from the second on, so the data
  // held back is never written, and the file must not be stretched to the
  // size it was meant to have.
  const Case cases[] = {{"1", "first write"}, {"2", "a middle write"}, {"3", "the last write, at the date stamp"},
                        {"2+", "every write from the second on"}, {"close", "the close"}};
  for (int error : {EIO, ENOSPC}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.what) + ", errno " + std::to_string(error));
      std::filesystem::remove_all(out);
      RunResult r = Run(package, {"type 106 " + Shown(out), "click 1"},
                        {{"LD_PRELOAD", std::string(KORVEX_BUILD_DIR) + "/tests/bin/libfail_writes.so"},
                         {"ASAN_OPTIONS", "verify_asan_link_order=0"},
                         {"FAIL_WRITES_NAME", "big.bin"},
                         {"FAIL_WRITES_AT", c.at},
                         {"FAIL_WRITES_ERRNO", std::to_string(error)}});
      EXPECT_EQ(r.exitCode, 1) << r.err;
      EXPECT_TRUE(Has(r, "box dialog 0x10 \"Korvex Self-Extractor\" " +
                             Quoted("Error writing to " + shownPath + ".  Possible cause: disk full.") + " -> OK"));
      EXPECT_TRUE(Has(r, "status \"Unzip Aborted\""));
      EXPECT_EQ(Find(r, "status \"2 file(s)"), -1);
      // Never padded: what the file holds is the entry's data as far as it
      // was written.
      std::string written = support::ReadFile(out + "/big.bin");
      EXPECT_TRUE(written.size() <= data.size() && data.compare(0, written.size(), written) == 0)
          << written.size() << " bytes on disk";
    }
  }
}

// A file size limit, which both hosts meet as a write the system refuses
// (the only such failure Wine's programs can be given): wherever the
// written-behind data meets it, the run ends with the error, and the file
// holds exactly the data written.
TEST_F(E2eTest, AFileSizeLimitEndsTheRunAndLeavesOnlyWrittenData) {
  std::string folder = dir / "big";
  std::string data = support::RandomBytes(150000, 22);
  support::WriteFile(folder + "/first.txt", "first\n");
  support::WriteFile(folder + "/big.bin", data);
  std::string package = Pack({"-0"}, folder);
  // In the first 64 KB, in the second, and in the last data, written out at
  // the date stamp.
  for (const char* limit : {"1000", "100000", "140000"}) {
    SCOPED_TRACE(std::string("limit ") + limit);
    std::filesystem::remove_all(out);
    fileSizeLimit = limit;
    RunResult r = Run(package, {"type 106 " + Shown(out), "click 1"});
    EXPECT_EQ(r.exitCode, 1) << r.err;
    EXPECT_TRUE(Has(r, "box dialog 0x10 \"Korvex Self-Extractor\" " +
                           Quoted("Error writing to " + Shown(out + "/big.bin") + ".  Possible cause: disk full.") +
                           " -> OK"));
    EXPECT_TRUE(Has(r, "status \"Unzip Aborted\""));
    std::string written = support::ReadFile(out + "/big.bin");
    EXPECT_TRUE(written.size() <= data.size() && data.compare(0, written.size(), written) == 0)
        << written.size() << " bytes on disk";
  }
}
