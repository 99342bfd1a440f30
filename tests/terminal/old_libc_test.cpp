// The terminal dialog on a machine whose C library has no UTF-8 locale: a
// root holding nothing but Debian 11's loader and libc (glibc 2.31, before
// the built-in C.UTF-8), fetched once by old_libc.sh. The dialog draws its
// lines, shows and takes characters past ASCII, as with any UTF-8 locale.
// Making the root takes chroot, so the test needs root, and the package
// archive of the machine's own Debian release.
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "tests/terminal/tmux_fixture.h"

namespace {

const std::string CAPTION = "Korvex Self-Extractor [paquet \xC3\xA9t\xC3\xA9]";  // paquet été

// The loader and libc of glibc 2.31, as a root of their own; empty, with
// the reason in `why`, when they cannot be had here.
std::string OldLibcRoot(std::string& why) {
  std::string cache = std::string(KORVEX_BUILD_DIR) + "/tests/old-libc";
  support::ProcessResult r =
      support::Run({"/bin/sh", std::string(KORVEX_SOURCE_DIR) + "/tests/terminal/old_libc.sh", cache});
  if (r.exitCode != 0) {
    why = r.err;
    return "";
  }
  return r.out.substr(0, r.out.find('\n'));
}

}  // namespace

TEST_F(TmuxTest, WithoutAUtf8LocaleTheDialogDrawsItsLinesAndTakesEveryCharacter) {
#ifdef KORVEX_SANITIZE
  GTEST_SKIP() << "the sanitizer build's stub is not the shipped one";
#endif
  if (geteuid() != 0) GTEST_SKIP() << "making a root needs chroot, which needs root";
  std::string why;
  std::string libc = OldLibcRoot(why);
  if (libc.empty()) GTEST_SKIP() << "no glibc 2.31 to make the root of: " << why;

  std::string root = dir / "root";
  std::filesystem::copy(libc, root, std::filesystem::copy_options::recursive);
  // A machine has a /tmp (the terminal writes its built-in description there).
  support::MakeDirs(root + "/tmp");
  chmod((root + "/tmp").c_str(), 01777);
  std::string package = root + "/paquets/paquet \xC3\xA9t\xC3\xA9";
  support::MakeDirs(root + "/paquets");
  std::filesystem::copy_file(Pack({}), package);
  chmod(package.c_str(), 0755);
  support::WriteFile(dir / "launch", "#!/bin/sh\nexec /usr/sbin/chroot '" + root + "' '/paquets/paquet \xC3\xA9t\xC3\xA9'\n");
  chmod((dir / "launch").c_str(), 0755);

  Start(dir / "launch");
  // The frame in the box-drawing characters, not the letters of a line set.
  ASSERT_TRUE(WaitForAll({CAPTION, "\xE2\x94\x94\xE2\x94\x80\xE2\x94\x80", "\xE2\x94\x98"}));  // └── ┘
  EXPECT_EQ(Count(screen, "mqqq"), 0) << screen;
  // A folder typed in two scripts; Backspace takes a character whole.
  const std::string folder = "/d\xC3\xA9j\xC3\xA0 \xE4\xB8\xAD";  // /déjà 中
  Type(folder + "\xC3\xA9");
  ASSERT_TRUE(WaitFor(folder + "\xC3\xA9"));
  Keys({"BSpace"});
  ASSERT_TRUE(WaitUntil([&](const std::string& s) { return Count(s, folder + "\xC3\xA9") == 0 && Count(s, folder) == 1; },
                        "the field after Backspace"));
  Keys({"Enter"});
  ASSERT_TRUE(WaitUntil([](const std::string& s) { return Count(s, "3 file(s) unzipped successfully") == 2; },
                        "the result box"));
  Keys({"Enter", "Escape"});
  EXPECT_EQ(WaitForExit(), 0);
  EXPECT_EQ(support::ReadFile(root + folder + "/readme.txt"), support::ReadFile(input + "/readme.txt"));
  EXPECT_EQ(Modes(), "alternate=0 mouse=000 cursor=1 keypad=0 cursorkeys=0");
}
