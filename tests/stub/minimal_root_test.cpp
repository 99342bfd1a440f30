// A package in a root that holds nothing but the loader and libc, the only
// files the stub may need of a machine: it runs there unattended, through
// its script front-end, and unzips. Making the root takes chroot, so it is
// skipped where the tests do not run as root.
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "tests/support/support.h"

namespace {

// The libc this test runs with, as the kernel names its file.
std::string LoadedLibc() {
  std::ifstream maps("/proc/self/maps");
  std::string line;
  while (std::getline(maps, line)) {
    size_t slash = line.find('/');
    if (slash != std::string::npos && line.find("/libc.so.6", slash) != std::string::npos) return line.substr(slash);
  }
  return "";
}

void CopyInto(const support::TempDir& root, const std::string& file) {
  support::WriteFile(root / file, support::ReadFile(file));
  chmod((root / file).c_str(), 0755);
}

TEST(Stub, APackageRunsInARootHoldingOnlyTheLoaderAndLibc) {
#ifdef KORVEX_SANITIZE
  GTEST_SKIP() << "the sanitizer build's stub is not the shipped one";
#endif
  if (geteuid() != 0) GTEST_SKIP() << "making a root needs chroot, which needs root";
  support::TempDir work;
  support::WriteFile(work / "input/notes.txt", "packed here, unzipped in a bare root\n");
  support::WriteFile(work / "input/sub/data.bin", support::RandomBytes(70000, 7));

  support::TempDir root;
  std::string libc = LoadedLibc();
  ASSERT_FALSE(libc.empty());
  CopyInto(root, libc);
  // The loader's path is fixed by the x86-64 ABI.
  CopyInto(root, "/lib64/ld-linux-x86-64.so.2");
  support::Pack({}, root / "package", work / "input");
  support::WriteFile(root / "script", "type 106 /out\nclick 1\n");

  support::ProcessResult run = support::Run({"/usr/sbin/chroot", root.path(), "/package"},
                                            {{"KORVEX_SCRIPT", "/script"}, {"KORVEX_TRANSCRIPT", "/transcript"}});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  std::string transcript = support::ReadFile(root / "transcript");
  EXPECT_NE(transcript.find("status \"2 file(s) unzipped successfully\""), std::string::npos) << transcript;
  // In the root folder, the name has no folder before it.
  EXPECT_NE(transcript.find("dialog \"Korvex Self-Extractor [package]\""), std::string::npos) << transcript;
  EXPECT_NE(transcript.find("\"To unzip all files in package to"), std::string::npos) << transcript;
  EXPECT_EQ(support::ReadFile(root / "out/notes.txt"), "packed here, unzipped in a bare root\n");
  EXPECT_EQ(support::ReadFile(root / "out/sub/data.bin"), support::RandomBytes(70000, 7));
}

}  // namespace
