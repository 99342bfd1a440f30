// Packages without a terminal: KORVEX_FOLDER unzips with no script, and a
// package started in a graphical session opens itself in a terminal
// emulator.
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <map>

#include "tests/e2e/e2e_fixture.h"

namespace {

// Runs the package as a file manager or a cron job would: a session of its
// own, no terminal, standard input from /dev/null.
support::ProcessResult RunDetached(const std::string& package, std::map<std::string, std::string> env) {
  env.emplace("KORVEX_SCRIPT", support::UNSET);
  env.emplace("DISPLAY", support::UNSET);
  env.emplace("WAYLAND_DISPLAY", support::UNSET);
  return support::Run({"/usr/bin/setsid", "-w", package}, env);
}

}  // namespace

TEST_F(E2eTest, KorvexFolderUnzipsWithoutATerminal) {
  POSIX_HOST_ONLY("KORVEX_FOLDER, a package with neither terminal nor script");
  support::WriteFile(input + "/setup.sh", "#!/bin/sh\necho \"set up in $(pwd)\"\n");
  std::string package = Pack({"--run", "setup.sh", "--intro", "Welcome"});
  support::ProcessResult first = RunDetached(package, {{"KORVEX_FOLDER", out}});
  EXPECT_EQ(first.exitCode, 0) << first.err;
  // Only the result line; the intro is not shown. The command's output is
  // the package's.
  EXPECT_EQ(first.err, "4 file(s) unzipped successfully\n");
  EXPECT_EQ(first.out, "set up in " + out + "\n");
  EXPECT_EQ(support::ReadFile(out + "/docs/guide.txt"), support::ReadFile(input + "/docs/guide.txt"));

  // Existing files are kept and said so, unless KORVEX_OVERWRITE=1.
  support::WriteFile(out + "/readme.txt", "changed");
  support::ProcessResult kept = RunDetached(package, {{"KORVEX_FOLDER", out}});
  EXPECT_EQ(kept.exitCode, 0);
  EXPECT_NE(kept.err.find("readme.txt already exists.  Overwrite file? No: kept"), std::string::npos) << kept.err;
  EXPECT_EQ(support::ReadFile(out + "/readme.txt"), "changed");
  support::ProcessResult replaced = RunDetached(package, {{"KORVEX_FOLDER", out}, {"KORVEX_OVERWRITE", "1"}});
  EXPECT_EQ(replaced.exitCode, 0);
  EXPECT_EQ(replaced.err, "4 file(s) unzipped successfully\n");
  EXPECT_EQ(support::ReadFile(out + "/readme.txt"), support::ReadFile(input + "/readme.txt"));

  // A folder that cannot be made: the error, and the status of a failure.
  support::WriteFile(dir / "file", "in the way");
  support::ProcessResult failed = RunDetached(package, {{"KORVEX_FOLDER", dir / "file/sub"}});
  EXPECT_EQ(failed.exitCode, 1);
  EXPECT_NE(failed.err.find("Could not create"), std::string::npos) << failed.err;
}

TEST_F(E2eTest, WithNeitherTerminalNorFolderThePackageSaysBothWays) {
  POSIX_HOST_ONLY("a Windows package always has its dialog to show");
  support::ProcessResult r = RunDetached(Pack({}), {});
  EXPECT_EQ(r.exitCode, 255);
  EXPECT_EQ(r.err,
            "Korvex Self-Extractor: this package shows its dialog in a terminal: run it from a terminal window, "
            "or unzip it without one with --target FOLDER after its name (--help lists the options)\n");
}

// A double-click in a file manager: no terminal, but a display. The package
// opens itself in the first terminal emulator there is.
TEST_F(E2eTest, InAGraphicalSessionThePackageOpensATerminalEmulator) {
  POSIX_HOST_ONLY("the terminal emulators of a Linux desktop");
  std::string package = Pack({});
  std::string bin = dir / "emulators";
  struct Case {
    const char* emulator;
    std::string expected;  // its arguments
  };
  const Case cases[] = {
      {"x-terminal-emulator", "-e " + package + " --"},
      {"gnome-terminal", "-- " + package + " --"},
      {"xterm", "-e " + package + " --"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.emulator);
    std::string record = dir / "called";
    std::remove(record.c_str());
    std::filesystem::remove_all(bin);
    std::string stand = bin + "/" + c.emulator;
    support::WriteFile(stand, "#!/bin/sh\necho \"$0 $*\" > \"" + record + "\"\n");
    chmod(stand.c_str(), 0755);
    for (const char* display : {"DISPLAY", "WAYLAND_DISPLAY"}) {
      std::map<std::string, std::string> env = {{"PATH", bin + ":/usr/bin:/bin"}, {display, ":9"}};
      support::ProcessResult r = RunDetached(package, env);
      EXPECT_EQ(r.exitCode, 0) << r.err;
      EXPECT_EQ(support::ReadFile(record), stand + " " + c.expected + "\n");
    }
  }
  // The package's own words go along unchanged.
  std::string record = dir / "called";
  support::ProcessResult withWords =
      support::Run({"/usr/bin/setsid", "-w", package, "--overwrite", "--no-run"},
                   {{"KORVEX_SCRIPT", support::UNSET}, {"PATH", bin + ":/usr/bin:/bin"}, {"DISPLAY", ":9"}});
  EXPECT_EQ(withWords.exitCode, 0) << withWords.err;
  EXPECT_EQ(support::ReadFile(record), bin + "/xterm -e " + package + " --overwrite --no-run\n");
  // None there: the package says how to run it.
  std::filesystem::remove_all(bin);
  support::ProcessResult none = RunDetached(package, {{"PATH", bin + ":/usr/bin:/bin"}, {"DISPLAY", ":9"}});
  EXPECT_EQ(none.exitCode, 255);
}

// A relaunch hands over the running file's path as a word of its own, with
// a second word after it, so that an emulator that gives a lone word to a
// shell (xterm does) starts the package itself; and it hands over nothing
// when the path no longer names the running file (the package deleted as it
// started: Linux then names it "PATH (deleted)").
TEST_F(E2eTest, ARelaunchHandsOverOnlyTheRunningFileAndNeverToAShell) {
  POSIX_HOST_ONLY("the terminal emulators of a Linux desktop");
  std::string package = dir / "$(touch pwned).sfx";
  support::WriteFile(package, support::ReadFile(Pack({})));
  chmod(package.c_str(), 0755);
  std::string bin = dir / "emulators";
  std::string record = dir / "called";
  // As xterm does: one word after -e goes to a shell, more are the program
  // and its arguments.
  support::WriteFile(bin + "/xterm", "#!/bin/sh\necho \"$*\" > \"" + record +
                                         "\"\nshift\nif [ $# -eq 1 ]; then /bin/sh -c \"$1\"; fi\n");
  chmod((bin + "/xterm").c_str(), 0755);
  // Started in dir, where the shell's "touch pwned" would leave its file.
  std::map<std::string, std::string> env = {{"KORVEX_SCRIPT", support::UNSET},
                                            {"KORVEX_FOLDER", support::UNSET},
                                            {"WAYLAND_DISPLAY", support::UNSET},
                                            {"PATH", bin + ":/usr/bin:/bin"},
                                            {"DISPLAY", ":9"}};
  support::ProcessResult r = support::Run({"/usr/bin/setsid", "-w", package}, env, dir.path());
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(support::ReadFile(record), "-e " + package + " --\n");
  EXPECT_FALSE(support::FileExists(dir / "pwned"));

  std::remove(record.c_str());
  PRELOADS_THE_SHIM();
  env["LD_PRELOAD"] = std::string(KORVEX_BUILD_DIR) + "/tests/bin/libraces.so";
  env["ASAN_OPTIONS"] = "verify_asan_link_order=0";
  env["RACES_DELETE_AT_START"] = package;
  support::ProcessResult deleted = support::Run({"/usr/bin/setsid", "-w", package}, env, dir.path());
  EXPECT_FALSE(support::FileExists(package));
  EXPECT_FALSE(support::FileExists(record)) << support::ReadFile(record);
  EXPECT_EQ(deleted.exitCode, 255);
}

// A folder longer than the package's folder field takes is refused, never
// cut into another folder (one is there, at the cut): nothing is unzipped
// and the after-unzip command does not run; so for KORVEX_FOLDER and for a
// script's typing alike.
TEST_F(E2eTest, AFolderTooLongForTheFieldIsRefusedNeverCut) {
  POSIX_HOST_ONLY("KORVEX_FOLDER, a package with neither terminal nor script");
  std::string package = Pack({"--run", "kxrec ran"});
  std::string folder = dir.path() + "/";
  while (folder.size() < 260) folder += "f";
  support::MakeDirs(folder);
  std::string longer = folder + "/more";
  support::ProcessResult unattended =
      RunDetached(package, {{"KORVEX_FOLDER", longer}, {"PATH", binDir + ":/usr/bin:/bin"}, {"KXREC_OUT", recordFile}});
  EXPECT_EQ(unattended.exitCode, 255);
  EXPECT_EQ(unattended.err, "Korvex Self-Extractor: KORVEX_FOLDER is longer than the 260 bytes a folder may have\n");
  RunResult scripted = Run(package, {"type 106 " + longer, "click 1"});
  EXPECT_EQ(scripted.exitCode, 255);
  EXPECT_TRUE(Has(scripted, "error \"line 1: the text is longer than the 260 bytes control 106 takes\""));
  EXPECT_TRUE(std::filesystem::is_empty(folder));
  EXPECT_EQ(Recorded(0.5), "");
}

// A program running for another user, whose process the package may not
// look at, at a target the package may replace: the kernel keeps the file
// from being opened for writing (ETXTBSY). The target gets the in-use notice
// and is skipped, as one found among the running programs.
TEST_F(E2eTest, AProgramRunningForAnotherUserIsInUse) {
  POSIX_HOST_ONLY("ETXTBSY, users and setpriv");
  if (geteuid() != 0) GTEST_SKIP() << "running a program as another user needs root";
  constexpr uid_t NOBODY = 65534;
  support::WriteFile(input + "/tool", "the new tool\n");
  std::string package = Pack({});
  chmod(dir.path().c_str(), 0755);
  chmod(package.c_str(), 0755);
  support::MakeDirs(out);
  std::string tool = out + "/tool";
  support::WriteFile(tool, support::ReadFile("/bin/sleep"));
  chmod(tool.c_str(), 0755);
  ASSERT_EQ(chown(out.c_str(), NOBODY, NOBODY), 0);
  ASSERT_EQ(chown(tool.c_str(), NOBODY, NOBODY), 0);
  pid_t running = fork();
  if (running == 0) {
    execl(tool.c_str(), "tool", "30", static_cast<char*>(nullptr));
    _exit(127);
  }
  ASSERT_GT(running, 0);
  // Running once the kernel refuses to let the file be written.
  for (int i = 0; i < 500; i++) {
    int fd = open(tool.c_str(), O_WRONLY);
    if (fd < 0 && errno == ETXTBSY) break;
    if (fd >= 0) close(fd);
    usleep(10000);
  }
  support::ProcessResult r = support::Run(
      {"/usr/bin/setpriv", "--reuid=" + std::to_string(NOBODY), "--regid=" + std::to_string(NOBODY), "--clear-groups",
       package},
      {{"KORVEX_SCRIPT", support::UNSET}, {"KORVEX_FOLDER", out}, {"KORVEX_OVERWRITE", "1"}, {"HOME", out}});
  kill(running, SIGKILL);
  waitpid(running, nullptr, 0);
  EXPECT_EQ(r.exitCode, 3) << r.err;
  EXPECT_NE(r.err.find("File " + tool + " is in use by the system.  Skipping ..."), std::string::npos) << r.err;
  EXPECT_EQ(support::ReadFile(tool), support::ReadFile("/bin/sleep"));
  EXPECT_EQ(support::ReadFile(out + "/readme.txt"), support::ReadFile(input + "/readme.txt"));
}
