// The plain reason behind a failure: the box keeps its written text, and a
// line of its own says what happened, as a transcript line in a script run
// and on standard error when unattended.
#include <filesystem>
#include <map>

#include "tests/e2e/e2e_fixture.h"

namespace {

const std::string STOP_BOX = "box dialog 0x10 \"Korvex Self-Extractor\" ";

// Runs the package unattended into folder: no terminal, no script.
support::ProcessResult RunUnattended(const std::string& package, const std::string& folder) {
  return support::Run({"/usr/bin/setsid", "-w", package},
                      {{"KORVEX_FOLDER", folder}, {"KORVEX_SCRIPT", support::UNSET}, {"DISPLAY", support::UNSET},
                       {"WAYLAND_DISPLAY", support::UNSET}});
}

}  // namespace

// Deflated data whose first block has the reserved type: the decoder gives
// up at once, and the box speaks only of CRCs ("Bad CRC 00000000").
TEST_F(E2eTest, DataThatCannotBeDecodedIsNamedSo) {
  std::string folder = dir / "one";
  support::WriteFile(folder + "/a.txt", support::TextLike(20000, 3));
  std::string package = Pack({}, folder);
  std::string bytes = support::ReadFile(package);
  // The local header: its signature, then the name "a.txt" 30 bytes on.
  size_t header = bytes.find(std::string("PK\x03\x04", 4));
  while (header != std::string::npos && bytes.compare(header + 30, 5, "a.txt") != 0) {
    header = bytes.find(std::string("PK\x03\x04", 4), header + 1);
  }
  ASSERT_NE(header, std::string::npos);
  size_t extra = static_cast<unsigned char>(bytes[header + 28]) | static_cast<unsigned char>(bytes[header + 29]) << 8;
  bytes[header + 30 + 5 + extra] = '\xFF';
  support::WriteFile(package, bytes);

  RunResult r = Run(package, {"type 106 " + Shown(out), "click 1"});
  EXPECT_EQ(r.exitCode, 1);
  std::string file = Shown(out) + (OnWindows() ? "\\" : "/") + "a.txt";
  int reason = Find(r, "reason " + Quoted(file + ": the data cannot be decoded (it is damaged, or not deflate data)"));
  std::string transcript;
  for (const std::string& line : r.transcript) transcript += line + "\n";
  ASSERT_GE(reason, 0) << transcript;
  ASSERT_LT(reason + 1, static_cast<int>(r.transcript.size()));
  // The box's text up to the CRC it should have had (the transcript quotes
  // a Windows path's backslashes).
  std::string box = STOP_BOX + Quoted("ZIP damaged: file " + file + ": Bad CRC 00000000 (should be ");
  box.pop_back();
  EXPECT_EQ(r.transcript[reason + 1].rfind(box, 0), 0u) << r.transcript[reason + 1];

  if (OnWindows()) return;
  support::ProcessResult unattended = RunUnattended(package, dir / "unattended");
  EXPECT_EQ(unattended.exitCode, 1);
  EXPECT_NE(unattended.err.find(dir / "unattended/a.txt: the data cannot be decoded"), std::string::npos)
      << unattended.err;
  EXPECT_NE(unattended.err.find("Bad CRC 00000000"), std::string::npos) << unattended.err;
}

// A command that cannot start: the box keeps the platform's number, the
// reason line says what it means.
TEST_F(E2eTest, ACommandThatCannotStartIsNamedWithItsReason) {
  struct Case {
    std::string command;
    int code;
    std::string why;
  };
  support::WriteFile(dir / "plain.txt", "not a program");
  std::vector<Case> cases = {{"no-such-program x", 2, "no such file"}};
  // A file outside the unzip folder without an execute bit.
  if (!OnWindows()) cases.push_back({dir / "plain.txt", 5, "not executable (permission denied)"});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.command);
    RunResult r = Run(Pack({"--run", c.command}), {"type 106 " + Shown(out), "click 1"});
    int exec = Find(r, "exec \"" + c.command + "\" -> " + std::to_string(c.code));
    ASSERT_GE(exec, 0);
    EXPECT_EQ(r.transcript[exec + 1], "reason \"" + c.command + " could not start: " + c.why + "\"");
    EXPECT_EQ(r.transcript[exec + 2].rfind("box dialog 0x0 \"Korvex Self-Extractor\" \"Error " +
                                               std::to_string(c.code) + " running command ", 0),
              0u)
        << r.transcript[exec + 2];
    if (OnWindows()) continue;
    support::ProcessResult unattended = RunUnattended(Pack({"--run", c.command}), dir / "unattended");
    EXPECT_EQ(unattended.exitCode, 1);
    EXPECT_NE(unattended.err.find(c.command + " could not start: " + c.why + "\n"), std::string::npos)
        << unattended.err;
  }
}

// The open files run out: as the first file is made, the box says it cannot
// create the file; as the package opens itself at start, that its header is
// corrupt. The reason line says why. Unattended, the package needs its three
// standard descriptors and its own file, then the unzip folder's and the
// output file's: the limits just below each are found by trying.
TEST_F(E2eTest, RunningOutOfOpenFilesIsNamedSo) {
  POSIX_HOST_ONLY("a descriptor limit set for the package");
#ifdef KORVEX_SANITIZE
  GTEST_SKIP() << "the sanitizer runtime needs descriptors of its own: with none left, its vptr check reports "
                  "every virtual call as an error";
#endif
  std::string folder = dir / "flat";
  support::WriteFile(folder + "/readme.txt", "one file, no folders to make\n");
  std::string package = Pack({}, folder);
  std::map<std::string, bool> seen;
  // Descriptors the test runner leaves open are inherited: the range is wide.
  for (int files = 4; files <= 64 && seen.size() < 2; files++) {
    SCOPED_TRACE(files);
    // A folder of its own, there and empty: the file is made, never asked about.
    std::string into = out + "/" + std::to_string(files);
    std::filesystem::create_directories(into);
    support::ProcessResult r = support::Run(
        {"/bin/sh", "-c", "ulimit -n " + std::to_string(files) + " && exec /usr/bin/setsid -w \"$0\"", package},
        {{"KORVEX_FOLDER", into}, {"KORVEX_SCRIPT", support::UNSET}, {"DISPLAY", support::UNSET},
         {"WAYLAND_DISPLAY", support::UNSET}});
    for (const std::string& box : {"Can't create output file: " + into + "/readme.txt", std::string("header corrupt")}) {
      if (r.err.find(box) == std::string::npos) continue;
      seen[box.substr(0, 6)] = true;
      EXPECT_EQ(r.exitCode, 1);
      EXPECT_NE(r.err.find(": too many open files\n"), std::string::npos) << r.err;
    }
  }
  EXPECT_EQ(seen.size(), 2u) << "a limit that fails the creation and one that fails the start were not both found";
}
