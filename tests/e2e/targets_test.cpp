// What is already at a target when a package unzips: links planted at each
// level below the unzip folder are never gone through, a file is replaced
// by name (a hard link elsewhere keeps its content), and on Windows hidden,
// read-only and system files are asked about and replaced after Yes, and a
// file another program holds open gets the in-use notice.
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "tests/e2e/e2e_fixture.h"

namespace {

// The dialog title as box lines quote it in the transcript, with a trailing blank so a quoted
// message can follow it directly.
const std::string TITLE = "\"Korvex Self-Extractor\" ";

}  // namespace

TEST_F(E2eTest, NothingIsMadeThroughALinkBelowTheUnzipFolder) {
  std::string in = dir / "in";
  support::WriteFile(in + "/a/b/c.txt", "new");
  support::WriteFile(in + "/good", "fine");
  // The package holds a/b/c.txt, the path each link below gets in the way of, and good, which no
  // link touches and so must still unzip.
  std::string package = Pack({}, in);
  std::string outside = dir / "outside";
  struct Case {
    const char* what;
    const char* link;
    std::string target;
    // Made before the link is planted, since symlink needs the link's parent to exist: "a deeper
    // folder" makes out/a so that out/a/b can be the link.
    std::vector<std::string> folders;  // made in the unzip folder first
  };
  // Links that lead outside, one whose relative target "inner" stays within out, and two that name
  // nothing; a dangling link gone through would create outside/none.
  const Case cases[] = {
      {"the first folder", "a", outside, {}},
      {"a deeper folder", "a/b", outside, {"a"}},
      {"the file", "a/b/c.txt", outside + "/victim", {"a/b"}},
      {"a link that stays inside", "a", "inner", {"inner"}},
      {"a folder link to nothing", "a", outside + "/none", {}},
      {"a file link to nothing", "a/b/c.txt", outside + "/none", {"a/b"}},
  };
  for (bool overwrite : {false, true}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.what) + (overwrite ? ", overwrite on" : ""));
      // Everything is rebuilt for each case, so a file made through one case's link cannot hide or
      // fake the next case's result.
      std::filesystem::remove_all(out);
      std::filesystem::remove_all(outside);
      support::WriteFile(outside + "/victim", "untouched");
      support::MakeDirs(out);
      for (const std::string& folder : c.folders) support::MakeDirs(out + "/" + folder);
      ASSERT_EQ(symlink(c.target.c_str(), (out + "/" + c.link).c_str()), 0);
      // Control 102 is clicked only with overwrite on; otherwise an empty line takes its place.
      RunResult r = Run(package, {"type 106 " + Shown(out), overwrite ? "click 102" : "", "click 1"});
      std::string notice = "box dialog 0x1 " + TITLE +
                           Quoted("File " + Shown(out + "/a/b/c.txt") + " has a name that is not safe to unzip.  Skipping ...") +
                           " -> OK";
      EXPECT_TRUE(Has(r, notice)) << ::testing::PrintToString(r.transcript);
      // Exit code 3 goes with the skipped c.txt, as with the held file in the in-use test below.
      EXPECT_EQ(r.exitCode, 3);
      EXPECT_EQ(support::ReadFile(out + "/good"), "fine");
      std::vector<std::string> outsideNow;
      // Any file made through a link, such as outside/b/c.txt or outside/none, would show up here
      // beside victim.
      for (const auto& e : std::filesystem::directory_iterator(outside)) outsideNow.push_back(e.path().filename());
      EXPECT_EQ(outsideNow, std::vector<std::string>{"victim"});
      EXPECT_EQ(support::ReadFile(outside + "/victim"), "untouched");
    }
  }
}

// On Windows an overwrite replaces the file's name: a hard link to it
// elsewhere keeps the old content, and hidden, read-only and system files
// are asked about like any other and replaced after Yes (Windows refuses to
// write over them in place).
TEST_F(E2eTest, AnOverwriteReplacesTheNameWhateverTheFile) {
  if (!OnWindows()) GTEST_SKIP() << "the Windows host's own files; the Linux stub's are tested with its creation";
  std::string in = dir / "in";
  const std::vector<std::string> names = {"linked.txt", "hidden.txt", "readonly.txt", "system.txt", "all.txt"};
  for (const std::string& name : names) support::WriteFile(in + "/" + name, "new " + name);
  std::string package = Pack({}, in);
  std::string outside = dir / "outside";
  // The same files are tested with overwrite off, answering each prompt, and with overwrite on,
  // where no prompt may appear.
  for (bool overwrite : {false, true}) {
    SCOPED_TRACE(overwrite ? "overwrite on" : "overwrite off");
    std::filesystem::remove_all(out);
    std::filesystem::remove_all(outside);
    for (const std::string& name : names) support::WriteFile(out + "/" + name, "old");
    support::WriteFile(outside + "/secret", "secret");
    // linked.txt becomes a hard link to outside/secret, so a write in place would change secret;
    // the check after the run expects "secret" still.
    std::filesystem::remove(out + "/linked.txt");
    ASSERT_EQ(link((outside + "/secret").c_str(), (out + "/linked.txt").c_str()), 0);
    // all.txt gets hidden, read-only and system at once; linked.txt keeps plain attributes.
    for (const auto& [name, flags] : std::vector<std::pair<std::string, std::vector<std::string>>>{
             {"hidden.txt", {"+h"}}, {"readonly.txt", {"+r"}}, {"system.txt", {"+s"}}, {"all.txt", {"+h", "+r", "+s"}}}) {
      std::vector<std::string> argv = {"attrib"};
      argv.insert(argv.end(), flags.begin(), flags.end());
      argv.push_back(Shown(out + "/" + name));
      ASSERT_EQ(Start(argv).exitCode, 0) << name;
    }
    std::vector<std::string> script = {"type 106 " + Shown(out)};
    if (overwrite) script.push_back("click 102");
    script.push_back("click 1");
    // One "answer Yes" per name, five here, for the five overwrite prompts the run should show.
    if (!overwrite) script.insert(script.end(), names.size(), "answer Yes");
    RunResult r = Run(package, script);
    EXPECT_EQ(r.exitCode, 0) << ::testing::PrintToString(r.transcript);
    for (const std::string& name : names) {
      std::string prompt = "box dialog 0x3 " + TITLE +
                           Quoted("File " + Shown(out + "/" + name) + " already exists.  Overwrite file?") + " -> Yes";
      EXPECT_EQ(Has(r, prompt), !overwrite) << name;
      EXPECT_EQ(support::ReadFile(out + "/" + name), "new " + name);
    }
    EXPECT_EQ(support::ReadFile(outside + "/secret"), "secret");
  }
}

TEST_F(E2eTest, AFileAnotherProgramHoldsGetsTheInUseNotice) {
  if (!OnWindows()) GTEST_SKIP() << "sharing modes are Windows'";
  std::string in = dir / "in";
  support::WriteFile(in + "/held.txt", "new");
  support::WriteFile(in + "/free.txt", "new");
  std::string package = Pack({}, in);
  support::WriteFile(out + "/held.txt", "old");
  std::string hold = std::filesystem::path(Stub()).parent_path() / "wine-helpers/kxhold.exe";
  // The helper runs on its own thread so the test can go on while it holds held.txt; it is given a
  // file to create when ready and one to wait for before letting go.
  std::thread holder([&] { Start({hold, Shown(out + "/held.txt"), Shown(dir / "ready"), Shown(dir / "release")}); });
  // Waits at most 300 times 50 ms, about 15 seconds, for the ready file.
  for (int i = 0; i < 300 && !support::FileExists(dir / "ready"); i++) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  EXPECT_TRUE(support::FileExists(dir / "ready"));
  RunResult r = Run(package, {"type 106 " + Shown(out), "click 1", "answer OK"});
  // The release file is written only after the run ends, so held.txt stays held throughout the
  // unzip.
  support::WriteFile(dir / "release", "");
  holder.join();
  EXPECT_EQ(r.exitCode, 3) << ::testing::PrintToString(r.transcript);
  EXPECT_TRUE(Has(r, "box dialog 0x1 " + TITLE +
                         Quoted("File " + Shown(out + "/held.txt") + " is in use by the system.  Skipping ...") + " -> OK"))
      << ::testing::PrintToString(r.transcript);
  // Only the held file is skipped: it keeps "old" while free.txt still gets its new content.
  EXPECT_EQ(support::ReadFile(out + "/held.txt"), "old");
  EXPECT_EQ(support::ReadFile(out + "/free.txt"), "new");
}
