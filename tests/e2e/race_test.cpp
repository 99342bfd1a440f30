// Another program at work in the unzip folder while the package unzips: a
// shim (races.c) makes its change at one exact moment of the run, so each
// race is met every time. Each case runs with the kernel's openat2 and
// without it, as on kernels before 5.6.
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "tests/e2e/e2e_fixture.h"

namespace {

std::map<std::string, std::string> Shim(std::map<std::string, std::string> settings, bool openat2) {
  settings["LD_PRELOAD"] = std::string(KORVEX_BUILD_DIR) + "/tests/bin/libraces.so";
  settings["ASAN_OPTIONS"] = "verify_asan_link_order=0";
  if (!openat2) settings["RACES_NO_OPENAT2"] = "1";
  return settings;
}

const char* const KERNELS[] = {"with openat2", "without openat2"};

}  // namespace

// A folder the run has made is renamed and a link to a folder outside put
// in its place while a big file in it is written: nothing of the entries
// that follow reaches the outside, and each is turned away with the notice
// a link found before the run gets.
TEST_F(E2eTest, AFolderSwappedForALinkDuringTheRunSendsNothingOutside) {
  POSIX_HOST_ONLY("the shim is preloaded into a Linux process");
  PRELOADS_THE_SHIM();
  std::string folder = dir / "in";
  std::string big = support::RandomBytes(300000, 3);
  support::WriteFile(folder + "/a/0big.bin", big);  // packed first
  support::WriteFile(folder + "/a/b/evil.txt", "evil");
  support::WriteFile(folder + "/a/c/evil2.txt", "evil2");
  std::string package = Pack({"-0"}, folder);
  std::string outside = dir / "outside";
  for (bool openat2 : {true, false}) {
    SCOPED_TRACE(KERNELS[openat2 ? 0 : 1]);
    std::filesystem::remove_all(out);
    std::filesystem::remove_all(outside);
    support::MakeDirs(outside);
    RunResult r = Run(package, {"type 106 " + out, "click 1"},
                      Shim({{"RACES_WHEN", "write:0big.bin"},
                            {"RACES_DO", "swap"},
                            {"RACES_FOLDER", out + "/a"},
                            {"RACES_LINK", outside}},
                           openat2));
    ASSERT_TRUE(support::FileExists(out + "/a.moved")) << "the shim did not act";
    EXPECT_TRUE(std::filesystem::is_empty(outside));
    EXPECT_EQ(support::ReadFile(out + "/a.moved/0big.bin"), big);
    for (const char* name : {"/a/b/evil.txt", "/a/c/evil2.txt"}) {
      EXPECT_TRUE(Has(r, "box dialog 0x1 \"Korvex Self-Extractor\" " +
                             Quoted("File " + out + name + " has a name that is not safe to unzip.  Skipping ...") +
                             " -> OK"))
          << name;
    }
    std::string t;
    for (const std::string& l : r.transcript) t += l + "\n";
    EXPECT_EQ(r.exitCode, 3) << r.err << t;
  }
}

// A file that appears at the target between the look for an existing file
// and the creation is asked about like any file found there, and kept
// unless the answer is Yes; unattended, it is kept.
TEST_F(E2eTest, AFileAppearingAtTheMomentOfCreationIsAskedAbout) {
  POSIX_HOST_ONLY("the shim is preloaded into a Linux process");
  PRELOADS_THE_SHIM();
  std::string package = Pack({});
  std::string target = out + "/readme.txt";
  std::string asked = "box dialog 0x3 \"Korvex Self-Extractor\" " +
                      Quoted("File " + target + " already exists.  Overwrite file?");
  for (bool openat2 : {true, false}) {
    SCOPED_TRACE(KERNELS[openat2 ? 0 : 1]);
    auto settings = Shim({{"RACES_WHEN", "create:readme.txt"},
                          {"RACES_DO", "plant"},
                          {"RACES_FILE", target},
                          {"RACES_CONTENT", "precious"}},
                         openat2);
    for (const char* answer : {"No", "Yes"}) {
      SCOPED_TRACE(answer);
      std::filesystem::remove_all(out);
      RunResult r = Run(package, {"type 106 " + out, "click 1", std::string("answer ") + answer}, settings);
      EXPECT_EQ(r.exitCode, 0) << r.err;
      EXPECT_TRUE(Has(r, asked + " -> " + answer));
      EXPECT_EQ(support::ReadFile(target),
                std::string(answer) == "No" ? "precious" : support::ReadFile(input + "/readme.txt"));
    }
    std::filesystem::remove_all(out);
    settings["KORVEX_SCRIPT"] = support::UNSET;
    settings["KORVEX_FOLDER"] = out;
    support::ProcessResult unattended = Start({package}, settings);
    EXPECT_EQ(unattended.exitCode, 0) << unattended.err;
    EXPECT_NE(unattended.err.find("readme.txt already exists.  Overwrite file? No: kept"), std::string::npos)
        << unattended.err;
    EXPECT_EQ(support::ReadFile(target), "precious");
  }
}

// An overwrite replaces the name: another name of the old file, outside the
// folder, keeps its content.
TEST_F(E2eTest, AnOverwriteLeavesAHardLinkElsewhereAlone) {
  POSIX_HOST_ONLY("hard links made with link(2)");
  std::string package = Pack({"--overwrite"});
  support::WriteFile(dir / "outside/secret", "secret");
  support::MakeDirs(out);
  ASSERT_EQ(link((dir / "outside/secret").c_str(), (out + "/readme.txt").c_str()), 0);
  RunResult r = Run(package, {"type 106 " + out, "click 1"});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(support::ReadFile(out + "/readme.txt"), support::ReadFile(input + "/readme.txt"));
  EXPECT_EQ(support::ReadFile(dir / "outside/secret"), "secret");
}
