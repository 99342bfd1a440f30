// Loaded modules as the in-use check sees them: GetModuleHandle on the
// target path, then GetModuleFileName compared without regard to case.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>

#include "platform/common/host.h"
#include "platform/test_hooks.h"
#include "platform/winapi.h"
#include "tests/support/support.h"

namespace {

std::string SelfPath() {
  char buffer[4096];
  ssize_t n = readlink("/proc/self/exe", buffer, sizeof buffer - 1);
  return n > 0 ? std::string(buffer, static_cast<size_t>(n)) : std::string();
}

std::string ModuleName(HINSTANCE module) {
  char buffer[261];
  int n = GetModuleFileName(module, buffer, sizeof buffer);
  EXPECT_EQ(n, static_cast<int>(std::strlen(buffer)));
  return buffer;
}

// The in-use check of the extractor.
bool InUse(const std::string& oemPath) {
  HMODULE module = GetModuleHandle(oemPath.c_str());
  return module && lstrcmpi(ModuleName(module).c_str(), oemPath.c_str()) == 0;
}

std::string MappedLibrary() {
  std::ifstream maps("/proc/self/maps");
  std::string line;
  while (std::getline(maps, line)) {
    size_t slash = line.find('/');
    if (slash != std::string::npos && line.find(".so", slash) != std::string::npos) return line.substr(slash);
  }
  return "";
}

TEST(Modules, OwnFileLibrariesAndRunningProgramsAreLoaded) {
  std::string self = SelfPath();
  EXPECT_EQ(ModuleName(nullptr), self);
  char small[5];
  EXPECT_EQ(GetModuleFileName(nullptr, small, sizeof small), 4);
  EXPECT_EQ(std::string(small), self.substr(0, 4));

  // The own file under another spelling: backslashes, "..", a link. The
  // module's name comes back as it was asked for.
  std::string folder = self.substr(0, self.rfind('/'));
  std::string name = self.substr(self.rfind('/') + 1);
  std::string spelled = folder + "\\..\\" + folder.substr(folder.rfind('/') + 1) + "\\" + name;
  EXPECT_TRUE(InUse(spelled)) << spelled;
  support::TempDir dir;
  ASSERT_EQ(symlink(self.c_str(), (dir / "alias").c_str()), 0);
  EXPECT_TRUE(InUse(dir / "alias"));

  std::string library = MappedLibrary();
  ASSERT_FALSE(library.empty());
  EXPECT_TRUE(InUse(library)) << library;

  // A copy of a program is loaded only while it runs.
  std::string program = dir / "runner";
  support::WriteFile(program, support::ReadFile("/bin/sleep"));
  chmod(program.c_str(), 0755);
  EXPECT_FALSE(InUse(program));
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    execl(program.c_str(), "runner", "30", static_cast<char*>(nullptr));
    _exit(127);
  }
  bool seen = false;
  for (int i = 0; i < 200 && !seen; i++) {
    seen = InUse(program);
    if (!seen) usleep(10000);
  }
  EXPECT_TRUE(seen);
  kill(child, SIGKILL);
  waitpid(child, nullptr, 0);
  EXPECT_FALSE(InUse(program));

  support::WriteFile(dir / "data.txt", "x");
  EXPECT_FALSE(InUse(dir / "data.txt"));
  EXPECT_FALSE(InUse(dir / "missing"));
  EXPECT_EQ(GetModuleHandle(""), nullptr);
}

// A package whose path holds characters outside the code pages still finds
// its own file from the name it is given.
TEST(Modules, OwnPathWithAnyCharactersLeadsToTheFile) {
  support::TempDir dir;
  // 日本-café\x.exe: a backslash that is part of the file's name.
  std::string native = dir / "\xE6\x97\xA5\xE6\x9C\xAC-caf\xC3\xA9\\x.exe";
  support::WriteFile(native, "package bytes");
  platform_test::SetOwnModulePath(native);
  char self[261];
  GetModuleFileName(nullptr, self, sizeof self);
  // The program takes a backslash for a separator: the path it gets keeps
  // the file's name whole, and shows it as it is.
  std::string given = self;
  std::string name = "\xE6\x97\xA5\xE6\x9C\xAC-caf\xC3\xA9\\x.exe";
  EXPECT_EQ(given.find('\\'), std::string::npos) << given;
  std::string shown = host::ShownText(given);
  EXPECT_EQ(shown.substr(shown.size() - name.size()), name);
  OemToAnsi(self, self);
  HFILE f = _lopen(self, OF_READ | OF_SHARE_DENY_WRITE);
  ASSERT_NE(f, HFILE_ERROR);
  char content[32] = {};
  EXPECT_EQ(_lread(f, content, sizeof content), 13u);
  EXPECT_STREQ(content, "package bytes");
  _lclose(f);
  // The in-use check on a file named with backslashes, as the target
  // preparation builds its paths.
  support::WriteFile(dir / "\xE6\x97\xA5.exe", "x");
  platform_test::SetOwnModulePath(dir / "\xE6\x97\xA5.exe");
  EXPECT_TRUE(InUse(dir.path() + "\\\xE6\x97\xA5.exe"));
  EXPECT_FALSE(InUse(dir.path() + "\\other.exe"));
  platform_test::SetOwnModulePath("");
}

// Tests may declare what is loaded; then nothing else counts.
TEST(Modules, LoadedModulesHook) {
  support::TempDir dir;
  support::WriteFile(dir / "package.exe", "p");
  support::WriteFile(dir / "loaded.dll", "l");
  platform_test::SetOwnModulePath(dir / "package.exe");
  platform_test::SetLoadedModules({dir / "loaded.dll"});
  EXPECT_TRUE(InUse(dir.path() + "\\package.exe"));
  EXPECT_TRUE(InUse(dir / "loaded.dll"));
  EXPECT_FALSE(InUse(MappedLibrary()));
  EXPECT_EQ(ModuleName(nullptr), dir / "package.exe");
  platform_test::SetOwnModulePath("");
}

}  // namespace
