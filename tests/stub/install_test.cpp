// An installation as a user makes it: `cmake --install --prefix X` puts
// korvex-pack on X's bin folder and the stub where korvex-pack finds it, and
// a package made with X's korvex-pack unzips. A korvex-pack that finds no
// stub says to give --stub.
#include <gtest/gtest.h>

#include <string>

#include "tests/support/support.h"

namespace {

TEST(Install, TheInstalledPackerFindsItsStubAndAStrayOneNamesStub) {
  support::TempDir prefix;
  support::ProcessResult install =
      support::Run({KORVEX_CMAKE_COMMAND, "--install", KORVEX_BUILD_DIR, "--prefix", prefix.path()});
  ASSERT_EQ(install.exitCode, 0) << install.out << install.err;
  std::string packer = prefix / "bin/korvex-pack";
  ASSERT_TRUE(support::FileExists(packer));

  support::TempDir work;
  support::WriteFile(work / "input/hello.txt", "installed\n");
  support::ProcessResult pack = support::Run({packer, "-o", work / "package", work / "input"});
  ASSERT_EQ(pack.exitCode, 0) << pack.err;
  support::WriteFile(work / "script", "type 106 " + (work / "out") + "\nclick 1\n");
  support::ProcessResult run = support::Run({work / "package"}, {{"KORVEX_SCRIPT", work / "script"}});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(support::ReadFile(work / "out/hello.txt"), "installed\n");

  // Copied away from any stub.
  support::WriteFile(work / "alone/korvex-pack", support::ReadFile(packer));
  support::ProcessResult alone = support::Run({"/bin/chmod", "755", work / "alone/korvex-pack"});
  ASSERT_EQ(alone.exitCode, 0);
  alone = support::Run({work / "alone/korvex-pack", "-o", work / "other", work / "input"});
  EXPECT_EQ(alone.exitCode, 1);
  EXPECT_NE(alone.err.find("give --stub PATH"), std::string::npos) << alone.err;
  EXPECT_FALSE(support::FileExists(work / "other"));
}

}  // namespace
