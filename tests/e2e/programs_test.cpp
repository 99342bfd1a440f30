// Programs the dialog starts: the after-unzip command and the archiver.
#include <sys/stat.h>

#include <cstdio>
#include <filesystem>

#include "base/format.h"
#include "tests/e2e/e2e_fixture.h"
#include "tests/support/zip_builder.h"

namespace {

const std::string BOX = "box dialog 0x0 \"Korvex Self-Extractor\" ";
const std::string NOT_FOUND = BOX + "\"Korvex not found on your system.\\n\\n";

}  // namespace

TEST_F(E2eTest, AShortCommandIsRunFromTheUnzipFolder) {
  RunResult r = Run(Pack({"--run", "kxrec 1234"}), {"type 106 " + Shown(out), "click 1"});
  EXPECT_TRUE(Has(r, "control 111 \"When Done Unzipping &Run: kxrec 1234\" checked"));
  EXPECT_TRUE(Has(r, "control 103 \"\""));
  int exec = Find(r, "exec \"kxrec 1234\" -> ");
  ASSERT_GE(exec, 0);
  EXPECT_GE(std::stoi(r.transcript[exec].substr(r.transcript[exec].rfind(' ') + 1)), 32);
  EXPECT_EQ(r.transcript[exec + 1], "enddialog 1");
  EXPECT_EQ(Recorded(), "cwd " + Shown(out) + "\narg 1234\n");
}

TEST_F(E2eTest, ALongerCommandIsShownBelowTheBox) {
  RunResult r = Run(Pack({"--run", "kxrec 12345"}), {"type 106 " + Shown(out), "click 1"});
  EXPECT_TRUE(Has(r, "control 111 \"When Done Unzipping &Run: \" checked"));
  EXPECT_TRUE(Has(r, "control 103 \"kxrec 12345\""));
  EXPECT_EQ(Recorded(), "cwd " + Shown(out) + "\narg 12345\n");
}

TEST_F(E2eTest, AnUntickedCommandIsNotRun) {
  RunResult r = Run(Pack({"--run", "kxrec 1"}), {"type 106 " + Shown(out), "click 111", "click 1"});
  EXPECT_EQ(Find(r, "exec "), -1);
  EXPECT_TRUE(Has(r, "status \"3 file(s) unzipped successfully\""));
  EXPECT_EQ(r.exitCode, 0);
}

TEST_F(E2eTest, ACommandThatCannotStartIsReported) {
  RunResult r = Run(Pack({"--run", "no-such-program x"}), {"type 106 " + Shown(out), "click 1"});
  EXPECT_TRUE(Has(r, "exec \"no-such-program x\" -> 2"));
  int box = Find(r, BOX + "\"Error 2 running command no-such-program x\" -> OK");
  ASSERT_GE(box, 0);
  EXPECT_EQ(r.transcript[box + 1], "enddialog 1");
}

TEST_F(E2eTest, AFolderThatCannotBeEnteredStartsNothing) {
  // An empty archive makes no folder, so there is none to change to.
  // korvex-pack makes no empty package: its archive is cut to the end record
  // alone (with no stub CRC, which would no longer hold).
  std::string package = Pack({"--run", "kxrec 1", "--no-crc"});
  std::string bytes = support::ReadFile(package);
  long block = support::FindConfigBlock(bytes);
  ASSERT_GE(block, 0);
  uint32_t archive = support::Get32(bytes, static_cast<size_t>(block) + CONFIG_ARCHIVE_OFFSET_OFFSET);
  bytes.resize(archive);
  support::Put32(bytes, END_SIGNATURE);
  bytes += std::string(END_RECORD_SIZE - 4, '\0');
  std::string endOffset;
  support::Put32(endOffset, archive);
  bytes.replace(static_cast<size_t>(block) + CONFIG_END_RECORD_OFFSET_OFFSET, 4, endOffset);
  support::WriteFile(package, bytes);
  RunResult r = Run(package, {"type 106 " + Shown(out), "click 1"});
  EXPECT_TRUE(Has(r, BOX + "\"0 file(s) unzipped successfully\" -> OK"));
  EXPECT_TRUE(Has(r, BOX + "\"Error changing to \\\"Unzip To\\\" folder\" -> OK"));
  EXPECT_EQ(Find(r, "exec "), -1);
  EXPECT_EQ(Recorded(0.5), "");
}

TEST_F(E2eTest, CommandWordsReachTheProgramExactlyWithoutAShell) {
  std::string command = "kxrec \"a b\" ; $(touch x) `y` 'q' a\\\"b";
  RunResult r = Run(Pack({"--run", command}), {"type 106 " + Shown(out), "click 1"});
  EXPECT_EQ(Recorded(), "cwd " + Shown(out) + "\narg a b\narg ;\narg $(touch\narg x)\narg `y`\narg 'q'\narg a\"b\n");
  EXPECT_FALSE(support::FileExists(out + "/x"));
}

TEST_F(E2eTest, RunKorvexStartsTheRegisteredArchiverOnThePackage) {
  WriteWinIni("[extensions]\nzip=kxrec --open %1\n");
  std::string package = Pack({});
  RunResult r = Run(package, {"click 113"});
  EXPECT_TRUE(Has(r, "exec " + Quoted("kxrec " + Shown(package)) + " -> 33"));
  EXPECT_EQ(r.transcript[Find(r, "exec ") + 1], "enddialog 1");
  EXPECT_EQ(Recorded(), "cwd " + Shown(dir.path()) + "\narg " + Shown(package) + "\n");
}

TEST_F(E2eTest, APackagePathOfAnyCharactersReachesTheArchiverAsOneArgument) {
  POSIX_HOST_ONLY("double quotes in file names are Linux's");
  WriteWinIni("[extensions]\nzip=kxrec\n");
  std::string odd = dir / "my pkg;$(x) `y` \"q\"";
  support::WriteFile(odd, support::ReadFile(Pack({})));
  chmod(odd.c_str(), 0755);
  RunResult r = Run(odd, {"click 113"});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(Recorded(), "cwd " + dir.path() + "\narg " + odd + "\n");
}

TEST_F(E2eTest, AnArchiverLineTooLongIsNeverStartedCutShort) {
  // The archiver and the package's path together pass the 260 characters a
  // command line may have.
  std::string archiver = "/usr/bin/" + std::string(240, 'k');
  WriteWinIni("[extensions]\nzip=" + archiver + "\n");
  RunResult r = Run(Pack({}), {"click 113"});
  EXPECT_TRUE(Has(r, "box dialog 0x0 \"Korvex Self-Extractor\" " +
                         Quoted("The command line to start " + archiver + " is too long.") + " -> OK"));
  EXPECT_EQ(Find(r, "exec "), -1);
}

// The command line has room for 261 characters and its NUL: a line of 261
// starts, one of 262 is refused.
TEST_F(E2eTest, AnArchiverLineOfTheLongestLengthStarts) {
  std::string package = Shown(Pack({}));
  for (size_t length : {261u, 262u}) {
    SCOPED_TRACE(length);
    std::string archiver = "/nowhere/";
    archiver += std::string(length - 1 - package.size() - archiver.size(), 'k');
    WriteWinIni("[extensions]\nzip=" + archiver + " %1\n");
    RunResult r = Run(package, {"click 113"});
    std::string line = archiver + " " + package;
    ASSERT_EQ(line.size(), length);
    EXPECT_EQ(Find(r, "exec " + Quoted(line)) >= 0, length == 261);
    EXPECT_EQ(Has(r, "box dialog 0x0 \"Korvex Self-Extractor\" " +
                         Quoted("The command line to start " + archiver + " is too long.") + " -> OK"),
              length == 262);
  }
}

TEST_F(E2eTest, RunKorvexWithoutAnArchiver) {
  struct Case {
    const char* what;
    std::string winIni;
    std::vector<std::string> script;
  };
  const Case cases[] = {
      {"no WIN.INI", "", {"click 113"}},
      {"empty entry", "[extensions]\nzip=\n", {"click 113"}},
      {"the archiver's bare name", "[extensions]\nzip=KORVEX\n", {"click 113"}},
      {"Shift held", "[extensions]\nzip=kxrec\n", {"shift down", "click 113", "shift up"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    WriteWinIni(c.winIni);
    RunResult r = Run(Pack({}), c.script);
    EXPECT_GE(Find(r, NOT_FOUND), 0);
    EXPECT_EQ(Find(r, "exec "), -1);
    // The dialog stays until the script is used up.
    EXPECT_EQ(r.transcript[r.transcript.size() - 2], "enddialog 1");
  }
}

// The stub with the test hooks, which reads the KORVEX_TEST_* settings.
const std::string TEST_STUB = KORVEX_BUILD_DIR "/tests/bin/korvex-sfx-test";

TEST_F(E2eTest, ThreeDControls) {
  POSIX_HOST_ONLY("the test library's 3D-controls libraries; the Windows stub's come from the system folder "
                  "only, which tests/wine/run.sh checks with a planted CTL3DV2.DLL");
  std::string log = dir / "libraries.log";
  struct Case {
    const char* what;
    std::vector<std::string> options;
    std::map<std::string, std::string> env;
    std::vector<std::string> calls;
  };
  const Case cases[] = {
      {"on", {"--3d"}, {{"KORVEX_TEST_LIBRARIES", "CTL3DV2.DLL"}},
       {"LoadLibrary CTL3DV2.DLL -> 33", "Ctl3dRegister", "Ctl3dAutoSubclass", "Ctl3dUnregister"}},
      {"off", {}, {{"KORVEX_TEST_LIBRARIES", "CTL3DV2.DLL"}}, {}},
      {"under 3.95", {"--3d"}, {{"KORVEX_TEST_LIBRARIES", "CTL3DV2.DLL"}, {"KORVEX_TEST_VERSION", "3.95"}}, {}},
      {"only CTL3D.DLL", {"--3d"}, {{"KORVEX_TEST_LIBRARIES", "CTL3D.DLL"}},
       {"LoadLibrary CTL3DV2.DLL -> 2", "LoadLibrary CTL3D.DLL -> 33", "Ctl3dRegister", "Ctl3dAutoSubclass",
        "Ctl3dUnregister"}},
      {"an entry missing", {"--3d"}, {{"KORVEX_TEST_LIBRARIES", "CTL3DV2.DLL:-Ctl3dRegister"}},
       {"LoadLibrary CTL3DV2.DLL -> 33"}},
      {"no library", {"--3d"}, {{"KORVEX_TEST_LIBRARIES", ""}},
       {"LoadLibrary CTL3DV2.DLL -> 2", "LoadLibrary CTL3D.DLL -> 2"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::remove(log.c_str());
    std::map<std::string, std::string> env = c.env;
    env["KORVEX_TEST_LIBRARY_LOG"] = log;
    std::vector<std::string> options = c.options;
    options.insert(options.end(), {"--stub", TEST_STUB});
    RunResult r = Run(Pack(options), {}, env);
    EXPECT_EQ(r.exitCode, 0);
    std::string expected;
    for (const std::string& call : c.calls) expected += call + "\n";
    EXPECT_EQ(support::FileExists(log) ? support::ReadFile(log) : "", expected);
  }
}

// The stub users get has no test hooks: set, the test settings change
// nothing and write nothing, and its file does not even name them.
TEST_F(E2eTest, TheShippedStubIgnoresTheTestSettings) {
  if (ThreadsForced()) GTEST_SKIP() << "the shipped stub's own case: the plain table runs it";
  std::string log = dir / "libraries.log";
  std::string package = Pack({"--3d"});
  RunResult plain = Run(package, {}, {});
  RunResult tested = Run(package, {},
                         {{"KORVEX_TEST_LIBRARIES", "CTL3D.DLL"},
                          {"KORVEX_TEST_VERSION", "3.95"},
                          {"KORVEX_TEST_LIBRARY_LOG", log}});
  EXPECT_EQ(tested.exitCode, 0);
  EXPECT_EQ(tested.transcript, plain.transcript);
  EXPECT_FALSE(support::FileExists(log));
  EXPECT_EQ(support::ReadFile(Stub()).find("KORVEX_TEST_"), std::string::npos);
}

// The after-unzip command is found in the unzip folder before PATH, and a
// script or program the package brought starts without an execute bit
// (extraction gives none). The package ends with the command's status, its
// output on the package's own standard output and error.
TEST_F(E2eTest, TheCommandThePackageBroughtRunsAndItsStatusEndsThePackage) {
  POSIX_HOST_ONLY("#! scripts, and a package that waits for its command and ends with its status");
  support::WriteFile(input + "/setup.sh", "#!/bin/sh\necho \"setup ran in $(pwd) with $1\"\necho oops >&2\nexit 7\n");
  support::WriteFile(input + "/bin/run.sh", "#! /bin/sh -e\necho run.sh ran\n");
  support::WriteFile(input + "/kxrec-copy", support::ReadFile(binDir + "/kxrec"));
  // A program of the same name on PATH is not the one started.
  std::string elsewhere = dir / "elsewhere";
  support::WriteFile(elsewhere + "/setup.sh", "#!/bin/sh\necho wrong one\n");
  chmod((elsewhere + "/setup.sh").c_str(), 0755);
  struct Case {
    std::string command;
    int status;
    std::string out;
    std::string err;
  };
  const Case cases[] = {
      {"setup.sh \"a b\"", 7, "setup ran in " + out + " with a b\n", "oops\n"},
      {"bin/run.sh", 0, "run.sh ran\n", ""},
      {"kxrec-copy elf", 0, "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.command);
    std::filesystem::remove_all(out);
    std::remove(recordFile.c_str());
    std::string package = Pack({"--run", c.command});
    RunResult r = Run(package, {"type 106 " + Shown(out), "click 1"}, {{"PATH", elsewhere + ":" + binDir + ":/usr/bin:/bin"}});
    EXPECT_EQ(r.exitCode, c.status) << r.err;
    ASSERT_FALSE(r.transcript.empty());
    EXPECT_EQ(r.transcript.back(), "exit " + std::to_string(c.status));
    EXPECT_GE(Find(r, "exec " + Quoted(c.command) + " -> 33"), 0);
    EXPECT_EQ(r.out, c.out);
    EXPECT_EQ(r.err, c.err);
  }
  EXPECT_EQ(Recorded(), "cwd " + out + "\narg elf\n");
}

// Started without an execute bit: only a program the package brought, one
// that lies inside the unzip folder. One outside it, named with ".." or
// found through a relative PATH entry that leads out, is neither started nor
// given an execute bit; and a "#!" script whose interpreter cannot run is
// reported while the dialog can still say so, not left to fail with 127.
TEST_F(E2eTest, OnlyAProgramInsideTheUnzipFolderStartsWithoutAnExecuteBit) {
  POSIX_HOST_ONLY("execute bits, and #! scripts");
  std::string victim = dir / "victim/tool";
  support::WriteFile(victim, support::ReadFile(binDir + "/kxrec"));
  chmod(victim.c_str(), 0644);
  support::WriteFile(input + "/setup.sh", "#!/nonexistent/interpreter\necho never\n");
  struct Case {
    std::string command;
    std::string path;
    std::string code;
  };
  const Case cases[] = {
      {"../victim/tool", "/usr/bin:/bin", "5"},
      {"tool", "../victim:/usr/bin:/bin", "5"},
      {"setup.sh", "/usr/bin:/bin", "2"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.command);
    std::filesystem::remove_all(out);
    RunResult r = Run(Pack({"--run", c.command}), {"type 106 " + Shown(out), "click 1"}, {{"PATH", c.path}});
    EXPECT_EQ(r.exitCode, 1) << r.err;
    EXPECT_TRUE(Has(r, BOX + Quoted("Error " + c.code + " running command " + c.command) + " -> OK"));
    struct stat st;
    ASSERT_EQ(stat(victim.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0644u);
  }
  EXPECT_EQ(Recorded(0.5), "");
}
