// The environment, the Windows directory with its WIN.INI, the version and
// the error mode.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "platform/test_hooks.h"
#include "platform/winapi.h"
#include "tests/support/support.h"

namespace {

// Path of the helper program under the build directory; it runs as a child process so that the
// environment it reports comes only from the variables passed to it.
std::string Probe() { return std::string(KORVEX_BUILD_DIR) + "/tests/platform_probe"; }

std::string EnvironmentOf(const std::map<std::string, std::string>& env) {
  support::ProcessResult r = support::Run({Probe(), "env"}, env);
  EXPECT_EQ(r.exitCode, 0) << r.err;
  // The leading newline puts a newline before every line, the first one included, so that a search
  // for "\nNAME=value\n" matches a whole line only: "\nTEMP=" cannot match inside a name such as
  // "MYTEMP=".
  return "\n" + r.out;
}

TEST(Environment, IsTheProcessEnvironmentAsItIs) {
  // Non-ASCII UTF-8 bytes must come through byte for byte, and a TEMP that is set is reported
  // unchanged.
  std::string out = EnvironmentOf({{"KORVEX_NAME", "caf\xC3\xA9 \xE4\xB8\xAD"}, {"TEMP", "/var/tmp"}});
  EXPECT_NE(out.find("\nKORVEX_NAME=caf\xC3\xA9 \xE4\xB8\xAD\n"), std::string::npos) << out;
  EXPECT_NE(out.find("\nTEMP=/var/tmp\n"), std::string::npos);
}

TEST(Environment, TempFallsBackToTmpdirThenTmp) {
  std::string out = EnvironmentOf({{"TEMP", support::UNSET}, {"TMPDIR", "/some/tmpdir"}});
  EXPECT_NE(out.find("\nTEMP=/some/tmpdir\n"), std::string::npos) << out;
  // With TEMP and TMPDIR both unset, TEMP becomes /tmp.
  out = EnvironmentOf({{"TEMP", support::UNSET}, {"TMPDIR", support::UNSET}});
  EXPECT_NE(out.find("\nTEMP=/tmp\n"), std::string::npos) << out;
  // find equals rfind only when "TEMP=" occurs once, so the fallback adds no second entry.
  EXPECT_EQ(out.find("TEMP="), out.rfind("TEMP="));
  // Set but empty, TEMP stays empty.
  out = EnvironmentOf({{"TEMP", ""}, {"TMPDIR", "/some/tmpdir"}});
  EXPECT_NE(out.find("\nTEMP=\n"), std::string::npos) << out;
  // No fallback value of any kind is filled in.
  EXPECT_EQ(out.find("TEMP=/"), std::string::npos);
}

// The profile folder follows the environment at each call.
class Profile : public ::testing::Test {
 protected:
  // Points XDG_CONFIG_HOME at a fresh temporary directory, so each test has its own Windows
  // directory and WIN.INI, and saves the earlier value for TearDown to put back.
  void SetUp() override {
    const char* old = std::getenv("XDG_CONFIG_HOME");
    hadConfig_ = old != nullptr;
    if (old) oldConfig_ = old;
    setenv("XDG_CONFIG_HOME", dir_.path().c_str(), 1);
  }
  void TearDown() override {
    if (hadConfig_) {
      setenv("XDG_CONFIG_HOME", oldConfig_.c_str(), 1);
    } else {
      unsetenv("XDG_CONFIG_HOME");
    }
  }
  // The 300-byte buffer is larger than any size used here, so the size argument is the only limit;
  // the returned count must equal the length actually copied, without the terminator.
  std::string Read(const char* section, const char* key, int size = 261) {
    char buffer[300];
    int n = GetProfileString(section, key, "default", buffer, size);
    EXPECT_EQ(n, static_cast<int>(std::string(buffer).size()));
    return buffer;
  }
  support::TempDir dir_;
  bool hadConfig_ = false;
  std::string oldConfig_;
};

TEST_F(Profile, WindowsDirectoryIsThePerUserFolder) {
  char buffer[300];
  UINT n = GetWindowsDirectory(buffer, sizeof buffer);
  EXPECT_EQ(std::string(buffer), dir_ / "korvex");
  EXPECT_EQ(n, (dir_ / "korvex").size());
  // Too small: the size needed, and nothing half-copied.
  EXPECT_EQ(GetWindowsDirectory(buffer, 4), n + 1);
  EXPECT_STREQ(buffer, "");
  // A relative XDG_CONFIG_HOME is ignored for ~/.config.
  setenv("XDG_CONFIG_HOME", "relative", 1);
  std::string home = std::getenv("HOME") ? std::getenv("HOME") : "";
  GetWindowsDirectory(buffer, sizeof buffer);
  // Checked only where HOME is set; TearDown restores the variable afterwards.
  if (!home.empty()) {
    EXPECT_EQ(std::string(buffer), home + "/.config/korvex");
  }
}

TEST_F(Profile, ReadsWinIniSectionsAndKeysWithoutRegardToCase) {
  EXPECT_EQ(Read("extensions", "zip"), "default");  // no WIN.INI at all
  support::WriteFile(dir_ / "korvex/WIN.INI",
                     "[windows]\r\nzip=wrong section\r\n"
                     "; zip=commented out\r\n"
                     "  [ Extensions ]  \r\n"
                     "  txt = notepad.exe ^.txt\r\n"
                     ";zip=C:\\COMMENT.EXE\r\n"
                     "  ZIP  =  C:\\KORVEX\\KORVEX.EXE ^.ZIP  \r\n"
                     "zip=second one\r\n"
                     "empty=\r\n"
                     "[other]\r\n"
                     "doc=word\r\n");
  // Case and surrounding spaces are ignored in section and key names, the value is trimmed, lines
  // starting with ';' are skipped, and the first match beats "zip=second one".
  EXPECT_EQ(Read("extensions", "zip"), "C:\\KORVEX\\KORVEX.EXE ^.ZIP");
  EXPECT_EQ(Read("EXTENSIONS", "Txt"), "notepad.exe ^.txt");
  EXPECT_EQ(Read("extensions", "empty"), "");
  EXPECT_EQ(Read("extensions", "doc"), "default");
  EXPECT_EQ(Read("missing", "zip"), "default");
  // A size of 8 leaves room for 7 characters and the terminator.
  EXPECT_EQ(Read("extensions", "zip", 8), "C:\\KORV");
  // The default value is cut to the size in the same way.
  EXPECT_EQ(Read("extensions", "missing", 4), "def");
}

TEST_F(Profile, WinIniIsReadAsUtf8) {
  support::WriteFile(dir_ / "korvex/WIN.INI", "[extensions]\nzip=/opt/caf\xC3\xA9/\xE4\xB8\xAD\n");
  EXPECT_EQ(Read("extensions", "zip"), "/opt/caf\xC3\xA9/\xE4\xB8\xAD");
}

TEST(Version, Windows310UnlessAskedFor395) {
  unsetenv("KORVEX_TEST_VERSION");
  // Low byte 3 is the major version and high byte 0x0A (10) is the minor, giving 3.10; 0x5F (95)
  // gives 3.95.
  EXPECT_EQ(GetVersion() & 0xFFFF, 0x0A03u);
  setenv("KORVEX_TEST_VERSION", "3.95", 1);
  EXPECT_EQ(GetVersion() & 0xFFFF, 0x5F03u);
  unsetenv("KORVEX_TEST_VERSION");
  platform_test::SetVersion(0x5F03);
  EXPECT_EQ(GetVersion() & 0xFFFF, 0x5F03u);
  // Puts back 3.10 for the tests that follow.
  platform_test::SetVersion(0x0A03);
}

TEST(ErrorMode, KeepsAndReturnsThePreviousMode) {
  UINT first = SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX);
  EXPECT_EQ(SetErrorMode(0), static_cast<UINT>(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX));
  // Each call returns the mode before it, so passing first back restores the mode from before the
  // test.
  SetErrorMode(first);
}

}  // namespace
