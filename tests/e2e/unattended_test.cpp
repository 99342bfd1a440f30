// Packages without a terminal: KORVEX_FOLDER unzips with no script, and a
// package started in a graphical session opens itself in a terminal
// emulator.
#include <sys/stat.h>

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
  EXPECT_NE(r.err.find("run it from a terminal window, or unzip it without one with KORVEX_FOLDER="),
            std::string::npos)
      << r.err;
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
      {"x-terminal-emulator", "-e " + package},
      {"gnome-terminal", "-- " + package},
      {"xterm", "-e " + package},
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
  // None there: the package says how to run it.
  std::filesystem::remove_all(bin);
  support::ProcessResult none = RunDetached(package, {{"PATH", bin + ":/usr/bin:/bin"}, {"DISPLAY", ":9"}});
  EXPECT_EQ(none.exitCode, 255);
}
