// WinExec: the command line split into words as Windows does, the program
// started directly (never through a shell), the result known at once.
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <vector>

#include "platform/test_hooks.h"
#include "platform/winapi.h"
#include "tests/support/support.h"

namespace {

std::string Probe() { return std::string(KORVEX_BUILD_DIR) + "/tests/platform_probe"; }

// The words the probe received, once it has written them.
std::vector<std::string> WordsReceived(const std::string& path) {
  for (int i = 0; i < 500 && !support::FileExists(path); i++) usleep(10000);
  std::vector<std::string> words;
  if (!support::FileExists(path)) return {"<nothing arrived>"};
  std::string content = support::ReadFile(path);
  for (size_t at = 0; at < content.size();) {
    size_t end = content.find('\0', at);
    words.push_back(content.substr(at, end - at));
    at = end + 1;
  }
  return words;
}

TEST(Programs, WordsArriveExactlyAndNoShellRuns) {
  support::TempDir dir;
  struct Case {
    std::string arguments;  // after "probe args OUTPUT"
    std::vector<std::string> expected;
  } cases[] = {
      {"a  b\tc", {"a", "b", "c"}},
      {"\"with space\" \"\" x\"y z\"w", {"with space", "", "xy zw"}},
      {"a\\\\b \\\"q\\\" \"c\\\\\" d\\\\\\\"e", {"a\\\\b", "\"q\"", "c\\", "d\\\"e"}},
      {"; rm -rf x && echo $(touch " + dir / "marker" + ") `touch " + dir / "marker" + "` | >" + dir / "redirected",
       {";", "rm", "-rf", "x", "&&", "echo", "$(touch", dir / "marker)", "`touch", dir / "marker`", "|", ">" + dir / "redirected"}},
      {"caf\xC3\xA9 \xE4\xB8\xAD \"$HOME\" '*'", {"caf\xC3\xA9", "\xE4\xB8\xAD", "$HOME", "'*'"}},
  };
  int n = 0;
  for (const Case& c : cases) {
    std::string name = "words";
    name += std::to_string(n++);
    std::string output = dir / name;
    std::string line = "\"";
    line += Probe();
    line += "\" args " + output + " " + c.arguments;
    ASSERT_EQ(WinExec(line.c_str(), SW_SHOWNORMAL), 33u) << line;
    EXPECT_EQ(WordsReceived(output), c.expected) << line;
  }
  EXPECT_FALSE(support::FileExists(dir / "marker"));
  EXPECT_FALSE(support::FileExists(dir / "redirected"));
  // The started programs were not our children: nothing is left to reap.
  errno = 0;
  EXPECT_EQ(waitpid(-1, nullptr, WNOHANG), -1);
  EXPECT_EQ(errno, ECHILD);
}

TEST(Programs, ProgramIsSearchedInPath) {
  support::TempDir dir;
  std::string folder = dir / "bin";
  support::MakeDirs(folder);
  ASSERT_EQ(symlink(Probe().c_str(), (folder + "/korvex-probe").c_str()), 0);
  std::string oldPath = getenv("PATH") ? getenv("PATH") : "";
  setenv("PATH", (dir / "empty:" + folder).c_str(), 1);
  std::string output = dir / "words";
  UINT result = WinExec(("korvex-probe args " + output + " found").c_str(), SW_SHOWNORMAL);
  setenv("PATH", oldPath.c_str(), 1);
  ASSERT_EQ(result, 33u);
  EXPECT_EQ(WordsReceived(output), std::vector<std::string>{"found"});
}

// The archiver is started on the package by the path the program holds,
// which lost what the code pages cannot carry; it gets the real file name.
TEST(Programs, OwnPathArgumentIsTheRealFileName) {
  support::TempDir dir;
  std::string self = dir / "\xE6\x97\xA5.exe";  // 日.exe
  support::WriteFile(self, "package");
  platform_test::SetOwnModulePath(self);
  char oem[261];
  GetModuleFileName(nullptr, oem, sizeof oem);
  char ansi[261];
  OemToAnsi(oem, ansi);
  std::string output = dir / "words";
  std::string line = Probe();
  line += " args " + output + " " + ansi + " " + ansi + "x";
  UINT result = WinExec(line.c_str(), SW_SHOWNORMAL);
  platform_test::SetOwnModulePath("");
  ASSERT_EQ(result, 33u);
  EXPECT_EQ(WordsReceived(output), (std::vector<std::string>{self, std::string(ansi) + "x"}));
}

TEST(Programs, FailuresGiveDosCodes) {
  support::TempDir dir;
  support::WriteFile(dir / "data.txt", "not a program");
  support::WriteFile(dir / "script", "touch " + dir / "ran\n");
  chmod((dir / "script").c_str(), 0755);
  support::WriteFile(dir / "garbage", std::string(64, '\x01'));
  chmod((dir / "garbage").c_str(), 0755);
  support::MakeDirs(dir / "folder");
  struct Case {
    std::string line;
    UINT expected;
  } cases[] = {
      {"", 0},
      {"   ", 0},
      {dir / "missing.exe", 2},
      {dir / "no/such/folder/prog", 3},
      {"korvex-no-such-program-anywhere", 2},
      {dir / "data.txt/prog", 3},
      {dir / "folder", 5},
      {dir / "data.txt", 5},
      {(dir / "garbage") + " arg", 11},
      // A script without "#!" is not handed to a shell.
      {dir / "script", 11},
  };
  for (const Case& c : cases) EXPECT_EQ(WinExec(c.line.c_str(), SW_SHOWNORMAL), c.expected) << c.line;
  usleep(100000);
  EXPECT_FALSE(support::FileExists(dir / "ran"));
}

}  // namespace
