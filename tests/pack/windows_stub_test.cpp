// korvex-pack given the Windows stub: every name the stub would pass over
// there (names Windows cannot store, links) and every pair of names Windows
// takes for one is listed in one run, and nothing is written unless
// --allow-skipped says so.
#include <gtest/gtest.h>
#include <unistd.h>

#include "tests/pack/pack_fixture.h"

namespace {

using support::TempDir;

// A stand-in for the Windows stub: a PE image with a blank configuration
// block.
std::string WindowsStub() {
  std::string stub = support::FakePeImage(true, 6000, 8);
  stub.replace(3000, CONFIG_BLOCK_SIZE, pack::FakeStub(CONFIG_BLOCK_SIZE, 0, 1));
  return stub;
}

TEST(WindowsStub, NamesItWouldPassOverAreListedInOneRun) {
  TempDir dir;
  support::WriteFile(dir / "stub.exe", WindowsStub());
  support::WriteFile(dir / "linux-stub", pack::FakeStub(6000, 3000, 9));
  std::string in = dir / "in";
  for (const char* name : {"aux.c", "src/con.h", "src/fine.c", "what?.txt", "dir./f.txt", "Readme.txt", "README.TXT",
                           "Docs/a.txt", "docs/A.TXT", "docs/b.txt", "Fold", "fold/x.txt", "\xC3\x89t\xC3\xA9.txt",
                           "\xC3\xA9T\xC3\x89.txt", "fine.txt"}) {
    support::WriteFile(in + "/" + name, name);
  }
  const std::vector<std::string> base = {"-o", dir / "pkg.exe", in};
  auto pack = [&](const std::string& stub, std::vector<std::string> options) {
    options.insert(options.begin(), {"--stub", stub});
    options.insert(options.end(), base.begin(), base.end());
    return pack::Pack(options);
  };

  support::ProcessResult r = pack(dir / "stub.exe", {});
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_EQ(r.err,
            "korvex-pack: \"README.TXT\" and \"Readme.txt\": one name to Windows, which ignores case; the Windows "
            "stub would unzip only one\n"
            "korvex-pack: \"aux.c\": a device name; the Windows stub would pass it over\n"
            "korvex-pack: \"dir./\": a part ending in a dot or a blank, which Windows drops (in \"dir.\"); the "
            "Windows stub would pass it over\n"
            "korvex-pack: \"dir./f.txt\": a part ending in a dot or a blank, which Windows drops (in \"dir.\"); the "
            "Windows stub would pass it over\n"
            "korvex-pack: \"Docs/a.txt\" and \"docs/A.TXT\": one name to Windows, which ignores case; the Windows "
            "stub would unzip only one\n"
            "korvex-pack: \"Fold\" and \"fold/\": one name to Windows, which ignores case; the Windows stub would "
            "unzip only one\n"
            "korvex-pack: \"src/con.h\": a device name (in \"con.h\"); the Windows stub would pass it over\n"
            "korvex-pack: \"what?.txt\": a character Windows refuses in names (< > : \" | ? *); the Windows stub "
            "would pass it over\n"
            "korvex-pack: \"\xC3\x89t\xC3\xA9.txt\" and \"\xC3\xA9T\xC3\x89.txt\": one name to Windows, which ignores "
            "case; the Windows stub would unzip only one (--allow-skipped packs such names all the same)\n"
            "korvex-pack: 9 problems; nothing written\n");
  EXPECT_FALSE(support::FileExists(dir / "pkg.exe"));

  r = pack(dir / "stub.exe", {"--allow-skipped"});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  // The 15 files and their 5 folders.
  EXPECT_EQ(pack::UnzipNames(dir / "pkg.exe").size(), 20u);
  // The Linux stub stores every one of them.
  r = pack(dir / "linux-stub", {});
  EXPECT_EQ(r.exitCode, 0) << r.err;
}

// Links are packed as links from a ZIP and from a folder alike, and the
// Windows stub passes them over: both are listed, with the other problems of
// the input in the same run. Followed, a folder's link is a file like any.
TEST(WindowsStub, LinksAreListedFromEitherInput) {
  TempDir dir;
  support::WriteFile(dir / "stub.exe", WindowsStub());
  support::WriteFile(dir / "in/target.txt", "t");
  support::WriteFile(dir / "in/sub/nul.txt", "n");
  ASSERT_EQ(symlink("target.txt", (dir / "in/link").c_str()), 0);
  ASSERT_EQ(symlink("../target.txt", (dir / "in/sub/inner").c_str()), 0);
  ASSERT_EQ(pack::RunTool("zip", {"-q", "-y", dir / "in.zip", "link", "sub/inner", "sub/nul.txt", "target.txt"}, dir / "in")
                .exitCode,
            0);
  const std::string listed =
      "korvex-pack: \"link\": a symbolic link; the Windows stub would pass it over\n"
      "korvex-pack: \"sub/inner\": a symbolic link; the Windows stub would pass it over\n"
      "korvex-pack: \"sub/nul.txt\": a device name (in \"nul.txt\"); the Windows stub would pass it over "
      "(--allow-skipped packs such names all the same)\n"
      "korvex-pack: 3 problems; nothing written\n";
  for (const std::string& input : {dir / "in.zip", dir / "in"}) {
    SCOPED_TRACE(input);
    support::ProcessResult r = pack::Pack({"--stub", dir / "stub.exe", "-o", dir / "pkg.exe", input});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.err, listed);
    EXPECT_FALSE(support::FileExists(dir / "pkg.exe"));
  }
  support::ProcessResult r =
      pack::Pack({"--stub", dir / "stub.exe", "--follow-links", "-o", dir / "pkg.exe", dir / "in"});
  EXPECT_EQ(r.err,
            "korvex-pack: \"sub/nul.txt\": a device name (in \"nul.txt\"); the Windows stub would pass it over "
            "(--allow-skipped packs such names all the same)\n");
}

}  // namespace
