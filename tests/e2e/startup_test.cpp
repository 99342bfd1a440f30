// Start-up as a user meets it: failures end with exit code 0 and no dialog,
// the command line changes nothing, and without a way to show the dialog
// the package says how to run it unattended.
#include <sys/stat.h>

#include <filesystem>
#include <functional>

#include "tests/e2e/e2e_fixture.h"

TEST_F(E2eTest, StartUpFailuresEndWithoutADialog) {
  const std::string corrupt =
      "box none 0x10 \"Korvex Self-Extractor\" \"Korvex Self-Extractor header corrupt.  Possible cause:  bad disk "
      "or file transfer error\" -> OK";
  const std::string damaged =
      "box none 0x10 \"Korvex Self-Extractor\" \"Zip file is damaged, truncated, or has been changed since it was "
      "created.   If you downloaded this file, try downloading again.\" -> OK";
  struct Case {
    const char* what;
    std::function<void(std::string&)> damage;
    std::string box;
  };
  if (ThreadsForced()) GTEST_SKIP() << "the shipped stub's self-check: the plain table runs it";
  // A byte the loader never maps, so the program still starts: the stub's
  // section table, at the end of its file.
  const size_t stubSize = support::ReadFile(Stub()).size();
  const Case cases[] = {
      {"a byte of the stub changed", [&](std::string& b) { b[stubSize - 16] ^= 1; }, corrupt},
      {"cut short", [](std::string& b) { b.resize(b.size() - 30); }, damaged},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string package = Pack({"--intro", "never shown"});
    std::string bytes = support::ReadFile(package);
    c.damage(bytes);
    support::WriteFile(package, bytes);
    RunResult r = Run(package, {});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.transcript, (std::vector<std::string>{c.box, "exit 1"}));
  }
}

TEST_F(E2eTest, AScriptOfTwoLinesUnzips) {
  // As README shows it: the transcript goes to standard error.
  std::string package = Pack({});
  std::string script = dir / "s";
  support::WriteFile(script, "type 106 " + Shown(out) + "\nclick 1\n");
  support::ProcessResult p = Start({package}, {{"KORVEX_SCRIPT", script}});
  EXPECT_EQ(p.exitCode, 0);
  // Windows text streams end their lines with \r\n.
  if (OnWindows()) std::erase(p.err, '\r');
  EXPECT_NE(p.err.find("box dialog 0x0 \"Korvex Self-Extractor\" \"3 file(s) unzipped successfully\" -> OK\n"),
            std::string::npos)
      << p.err;
}

TEST_F(E2eTest, WithoutTerminalOrScriptThePackageSaysHowToRunIt) {
  POSIX_HOST_ONLY("a Windows package always has its dialog to show");
  support::ProcessResult p = support::Run({Pack({})}, {{"KORVEX_SCRIPT", support::UNSET}});
  EXPECT_EQ(p.exitCode, 255);
  ASSERT_FALSE(p.err.empty());
  EXPECT_EQ(p.err.find('\n'), p.err.size() - 1) << p.err;
  // It names what the recipient can type, not a README they do not have.
  EXPECT_NE(p.err.find("--target FOLDER"), std::string::npos) << p.err;
  EXPECT_NE(p.err.find("--help"), std::string::npos) << p.err;
  EXPECT_FALSE(support::FileExists(dir / "temp"));
}

// A package starts from any path Linux allows: longer than the program's
// 260-byte buffer, with a backslash, blanks or other languages in it.
TEST_F(E2eTest, APackageStartsFromAnyPath) {
  POSIX_HOST_ONLY("paths past 260 characters and backslashes in file names are Linux's");
  std::string bytes = support::ReadFile(Pack({}));
  std::string deep = dir.path();
  while (deep.size() < 280) deep += "/" + std::string(40, 'd');
  std::string longPath = deep + "/long \xE4\xB8\xAD package";
  ASSERT_GT(longPath.size(), 300u);
  std::string backslash = dir / "back\\slash package";
  for (const std::string& path : {longPath, backslash}) {
    SCOPED_TRACE(path);
    support::WriteFile(path, bytes);
    chmod(path.c_str(), 0755);
    std::filesystem::remove_all(out);
    RunResult r = Run(path, {"type 106 " + Shown(out), "click 1"});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_TRUE(Has(r, "status \"3 file(s) unzipped successfully\""));
    EXPECT_EQ(support::ReadFile(out + "/readme.txt"), support::ReadFile(input + "/readme.txt"));
  }
  // Either package names itself by its own file name.
  EXPECT_EQ(Run(longPath, {}).transcript.front(), "dialog \"Korvex Self-Extractor [long \xE4\xB8\xAD package]\"");
  EXPECT_EQ(Run(backslash, {}).transcript.front(), "dialog \"Korvex Self-Extractor [back\\\\slash package]\"");
}

// A file name of 245 bytes or more: even the short form of the package's
// own path is too long for the program's 260-byte buffer. The package reads
// the file it runs from, never a file at a path cut to fit (one is planted
// at every cut the path could get), and shows its name cut and marked so.
TEST_F(E2eTest, APackageWithALongestFileNameReadsItselfNeverACutPath) {
  POSIX_HOST_ONLY("file names of 255 bytes are Linux's");
  std::string name(250, 'n');
  std::string package = dir / name;
  support::WriteFile(package, support::ReadFile(Pack({})));
  chmod(package.c_str(), 0755);
  support::WriteFile(dir / "decoy/decoy.txt", "the wrong package\n");
  std::string decoy = support::ReadFile(support::Pack({}, dir / "decoy.package", dir / "decoy"));
  for (size_t cut = 225; cut < name.size(); cut++) {
    std::string path = dir / name.substr(0, cut);
    support::WriteFile(path, decoy);
    chmod(path.c_str(), 0755);
  }
  RunResult r = Run(package, {"type 106 " + out, "click 1"});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(support::ReadFile(out + "/readme.txt"), support::ReadFile(input + "/readme.txt"));
  EXPECT_FALSE(support::FileExists(out + "/decoy.txt"));
  ASSERT_FALSE(r.transcript.empty());
  EXPECT_EQ(r.transcript.front().rfind("dialog \"Korvex Self-Extractor [nnnnnnnnnn", 0), 0u) << r.transcript.front();
  EXPECT_NE(r.transcript.front().find("n\xE2\x80\xA6]\""), std::string::npos) << r.transcript.front();
}
