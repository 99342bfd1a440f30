// Packages that ship software: modes, symbolic links and empty folders from
// a folder packed by korvex-pack to the folder the package unzips into.
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "tests/e2e/e2e_fixture.h"

namespace {

const std::string OVERWRITE_BOX = "box dialog 0x3 \"Korvex Self-Extractor\" ";

using support::LinkTarget;
using support::ModeOf;

std::string Transcript(const RunResult& r) {
  std::string text;
  for (const std::string& line : r.transcript) text += line + "\n";
  return text;
}

}  // namespace

// Run by a user who is not root, whom permissions bind: a read-only folder
// still gets its files (its mode comes at the end), and every file its mode.
TEST_F(E2eTest, AnUnprivilegedUserGetsEveryFileOfAReadOnlyFolder) {
  POSIX_HOST_ONLY("permission bits and users are Linux's");
  std::string tree = dir / "tree";
  support::WriteFile(tree + "/ro/a.txt", "a");
  support::WriteFile(tree + "/ro/deeper/b.txt", "b");
  support::WriteFile(tree + "/run.sh", "#!/bin/sh\n");
  chmod((tree + "/run.sh").c_str(), 0755);
  chmod((tree + "/ro/a.txt").c_str(), 0444);
  chmod((tree + "/ro/deeper").c_str(), 0555);
  chmod((tree + "/ro").c_str(), 0555);
  ASSERT_EQ(symlink("run.sh", (tree + "/start").c_str()), 0);
  std::string package = Pack({}, tree);
  support::OpenToAll(dir.path());
  mode_t mask = umask(022);
  support::ProcessResult r =
      Start(support::Unprivileged({package}), {{"KORVEX_FOLDER", out}, {"HOME", home}, {"TEMP", dir / "temp"}});
  umask(mask);
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.err, "4 file(s) unzipped successfully\n");
  EXPECT_EQ(support::ReadFile(out + "/ro/deeper/b.txt"), "b");
  EXPECT_EQ(ModeOf(out + "/ro"), S_IFDIR | 0555u);
  EXPECT_EQ(ModeOf(out + "/ro/deeper"), S_IFDIR | 0555u);
  EXPECT_EQ(ModeOf(out + "/ro/a.txt"), S_IFREG | 0444u);
  EXPECT_EQ(ModeOf(out + "/run.sh"), S_IFREG | 0755u);
  EXPECT_EQ(LinkTarget(out + "/start"), "run.sh");
  struct stat st;
  ASSERT_EQ(stat(out.c_str(), &st), 0);
  EXPECT_EQ(st.st_uid, geteuid() == 0 ? 65534u : geteuid()) << "made by the user who ran it";
}

// A link someone put at a link entry's name is asked about as a file there
// would be; nothing is ever written through it, whatever the answer.
TEST_F(E2eTest, APlantedLinkAtALinkEntrysNameIsAskedAboutAndNotWrittenThrough) {
  POSIX_HOST_ONLY("the Windows stub makes no links");
  std::string tree = dir / "tree";
  support::WriteFile(tree + "/real.conf", "real");
  ASSERT_EQ(symlink("real.conf", (tree + "/config").c_str()), 0);
  ASSERT_EQ(symlink("real.conf", (tree + "/settings").c_str()), 0);
  std::string package = Pack({}, tree);
  std::string victim = dir / "outside/victim";
  support::WriteFile(victim, "victim");
  support::MakeDirs(out);
  ASSERT_EQ(symlink(victim.c_str(), (out + "/config").c_str()), 0);
  ASSERT_EQ(symlink((dir / "outside/nothing-yet").c_str(), (out + "/settings").c_str()), 0);

  RunResult r = Run(package, {"type 106 " + out, "click 1", "answer Yes", "answer No"});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_TRUE(Has(r, OVERWRITE_BOX + Quoted("File " + out + "/config already exists.  Overwrite file?") + " -> Yes"));
  EXPECT_TRUE(Has(r, OVERWRITE_BOX + Quoted("File " + out + "/settings already exists.  Overwrite file?") + " -> No"));
  EXPECT_EQ(LinkTarget(out + "/config"), "real.conf") << "replaced";
  EXPECT_EQ(LinkTarget(out + "/settings"), dir / "outside/nothing-yet") << "kept";
  EXPECT_EQ(support::ReadFile(victim), "victim");
  EXPECT_FALSE(support::FileExists(dir / "outside/nothing-yet"));
  EXPECT_EQ(support::ReadFile(out + "/config"), "real");
}

// A folder entry makes its folder on both hosts; the Windows stub passes
// over a link entry after a notice naming it (OK skips it), and the run
// ends with the status of skipped entries.
TEST_F(E2eTest, EmptyFoldersAreMadeAndTheWindowsStubPassesOverLinks) {
  std::string tree = dir / "tree";
  support::WriteFile(tree + "/file.txt", "file");
  support::MakeDirs(tree + "/empty/inner");
  ASSERT_EQ(symlink("file.txt", (tree + "/link").c_str()), 0);
  std::string package = Pack({"--allow-skipped"}, tree);
  RunResult r = Run(package, {"type 106 " + Shown(out), "click 1"});
  EXPECT_TRUE(std::filesystem::is_directory(out + "/empty/inner"));
  EXPECT_EQ(support::ReadFile(out + "/file.txt"), "file");
  if (OnWindows()) {
    EXPECT_TRUE(Has(r, "box dialog 0x1 \"Korvex Self-Extractor\" " +
                           Quoted("File " + Shown(out + "/link") +
                                  " is a symbolic link, which this system does not make.  Skipping ...") +
                           " -> OK"))
        << Transcript(r);
    EXPECT_FALSE(support::FileExists(out + "/link"));
    EXPECT_TRUE(Has(r, "status \"1 file(s) unzipped successfully\""));
    EXPECT_EQ(r.exitCode, 3);
  } else {
    EXPECT_EQ(LinkTarget(out + "/link"), "file.txt");
    EXPECT_TRUE(Has(r, "status \"2 file(s) unzipped successfully\""));
    EXPECT_EQ(r.exitCode, 0);
  }
}
