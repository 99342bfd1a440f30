// Paths only Windows has: an unzip folder on a share (\\server\share, here
// Wine's \\localhost, whose shares are folders of this machine), the
// after-unzip command started there, and a package whose own path is longer
// than the program's 260-character buffer.
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <thread>

#include "tests/e2e/e2e_fixture.h"

namespace {

// \\localhost\share, leading to `folder`.
std::string Share(const std::string& folder) {
  const char* prefix = std::getenv("WINEPREFIX");
  EXPECT_NE(prefix, nullptr);
  std::string server = std::string(prefix ? prefix : "") + "/dosdevices/unc/localhost";
  support::MakeDirs(server);
  support::MakeDirs(folder);
  std::string link = server + "/share";
  std::remove(link.c_str());
  EXPECT_EQ(symlink(folder.c_str(), link.c_str()), 0);
  return "\\\\localhost\\share";
}

bool Appears(const std::string& path) {
  for (int i = 0; i < 100 && !support::FileExists(path); i++) std::this_thread::sleep_for(std::chrono::milliseconds(50));
  return support::FileExists(path);
}

}  // namespace

TEST_F(E2eTest, AnUnzipFolderOnAShareAndItsCommand) {
  if (!OnWindows()) GTEST_SKIP() << "shares (\\\\server\\share) are Windows'";
  std::string shared = dir / "shared";
  std::string folder = Share(shared) + "\\sub\\deeper";
  std::string in = dir / "in";
  support::WriteSampleInput(in);
  // A batch file runs through cmd.exe, which cannot take a share for its
  // current folder.
  support::WriteFile(in + "/t.bat", "@echo off\r\necho ran> \"%~dp0ran.txt\"\r\n");
  for (const std::string& command : {std::string("kxrec after"), std::string("t.bat")}) {
    SCOPED_TRACE(command);
    std::filesystem::remove_all(shared + "/sub");
    std::remove(recordFile.c_str());
    RunResult r = Run(Pack({"--folder", folder, "--run", command}, in), {"click 1"});
    EXPECT_EQ(r.exitCode, 0) << ::testing::PrintToString(r.transcript);
    EXPECT_TRUE(Has(r, "status \"4 file(s) unzipped successfully\"")) << ::testing::PrintToString(r.transcript);
    EXPECT_EQ(support::ReadFile(shared + "/sub/deeper/docs/guide.txt"), support::ReadFile(in + "/docs/guide.txt"));
    if (command == "t.bat") {
      EXPECT_TRUE(Appears(shared + "/sub/deeper/ran.txt"));
    } else {
      EXPECT_EQ(Recorded(), "cwd " + folder + "\narg after\n");
    }
  }
}

TEST_F(E2eTest, APackageWhosePathIsLongerThanItsBuffer) {
  if (!OnWindows()) GTEST_SKIP() << "the Linux stub's own long paths: APackageStartsFromAnyPath";
  if (On32BitWindows()) {
    GTEST_SKIP() << "Wine's 32-bit loader starts no program whose path is over 260 characters (\"ShellExecuteEx "
                    "failed: File not found\"), whatever the program";
  }
  std::string deep = dir.path();
  while (deep.size() < 300) deep += "/" + std::string(40, 'd');
  std::string path = deep + "/a package with a long name.exe";
  support::MakeDirs(deep);
  std::filesystem::copy_file(Pack({}), path);
  RunResult r = Run(path, {"type 106 " + Shown(out), "click 1"});
  EXPECT_EQ(r.exitCode, 0) << ::testing::PrintToString(r.transcript);
  ASSERT_FALSE(r.transcript.empty());
  EXPECT_EQ(r.transcript.front(), "dialog \"Korvex Self-Extractor [a package with a long name.exe]\"");
  EXPECT_TRUE(Has(r, "status \"3 file(s) unzipped successfully\""));
}
