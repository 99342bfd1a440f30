// Target paths, hostile names, and the prompts before an entry is written.
#include <algorithm>
#include <cstring>
#include <filesystem>

#include <unistd.h>

#include "base/abort.h"
#include "base/state.h"
#include "tests/engine/engine_fixture.h"
#include "unzip/unzip.h"

using support::ZipEntry;

namespace {

// Every file and folder under root, relative to it.
std::vector<std::string> Tree(const std::string& root) {
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::recursive_directory_iterator(root)) {
    names.push_back(std::filesystem::relative(e.path(), root).string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace

TEST_F(EngineTest, TargetPathsUnderTheFolder) {
  ASSERT_TRUE(Start(MakePackage({})));
  struct Case {
    const char* folder;
    const char* name;
    const char* target;
  };
  const Case cases[] = {
      {"C:\\OUT", "a/b/c.txt", "C:\\OUT\\a\\b\\c.txt"},
      {"C:\\OUT\\", "x", "C:\\OUT\\x"},
      {"C:\\OUT/", "x", "C:\\OUT\\x"},
      {"C:\\OUT", "/x.txt", "C:\\OUT\\x.txt"},
      {"C:", "x.txt", "C:\\x.txt"},
      {"", "a/b\\c", "a\\b\\c"},
      {"/tmp/out", "d/e", "\\tmp\\out\\d\\e"},
      // Only a part that is ".." itself leaves the folder.
      {"C:\\OUT", "..a/b../.../.x", "C:\\OUT\\..a\\b..\\...\\.x"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.folder) + " + " + c.name);
    std::strcpy(state.unzipFolder, c.folder);
    std::strcpy(state.entryPath, c.name);
    EXPECT_EQ(BuildTargetPath(), 1);
    EXPECT_STREQ(state.entryPath, c.target);
  }
  EXPECT_TRUE(platform_test::Boxes().empty());
}

TEST(FileNamePart, IsTheTextAfterTheLastSeparator) {
  EXPECT_STREQ(FileNamePart("dir\\file"), "file");
  EXPECT_STREQ(FileNamePart("file"), "file");
  EXPECT_STREQ(FileNamePart("a/b\\c"), "c");
  EXPECT_STREQ(FileNamePart("\\file"), "\\file");
  EXPECT_STREQ(FileNamePart(""), "");
}

TEST_F(EngineTest, HostileNamesNeverLandOutsideTheFolder) {
  const std::string longName(300, 'n');
  const std::vector<std::pair<std::string, std::string>> hostile = {
      {"../x", "File ../x has a name that is not safe to unzip.  Skipping ..."},
      {"a/../../x", "File a/../../x has a name that is not safe to unzip.  Skipping ..."},
      {"..\\x", "File ..\\x has a name that is not safe to unzip.  Skipping ..."},
      {"//abs", "File //abs has a name that is not safe to unzip.  Skipping ..."},
      {"C:x", "File C:x has a name that is not safe to unzip.  Skipping ..."},
      {"C:\\x", "File C:\\x has a name that is not safe to unzip.  Skipping ..."},
      {std::string("ok\0../../x", 10), "File ok has a name that is not safe to unzip.  Skipping ..."},
      {longName, "File " + longName.substr(0, 266) + " has a name too long to unzip.  Skipping ..."},
  };
  std::vector<ZipEntry> entries;
  for (const auto& [name, text] : hostile) {
    entries.push_back({.name = name, .data = "evil"});
    entries.push_back({.name = "good", .data = "fine"});
  }
  // One leading separator is dropped: "/abs" lands inside.
  entries.push_back({.name = "/abs", .data = "inside"});
  std::string inner = dir / "deep/er";
  support::MakeDirs(inner);
  ASSERT_TRUE(Start(MakePackage(entries)));
  EXPECT_EQ(Unzip(inner, /*overwrite=*/true), 0);

  std::vector<std::string> texts = BoxTexts();
  ASSERT_EQ(texts.size(), hostile.size());
  for (size_t i = 0; i < hostile.size(); i++) EXPECT_EQ(texts[i], hostile[i].second);
  for (const platform_test::BoxRecord& box : platform_test::Boxes()) EXPECT_EQ(box.style, UINT{MB_OKCANCEL});
  EXPECT_EQ(Tree(dir.path()), (std::vector<std::string>{"deep", "deep/er", "deep/er/abs", "deep/er/good", "package.exe"}));
  EXPECT_EQ(support::ReadFile(inner + "/abs"), "inside");
  EXPECT_EQ(state.extractedCount, hostile.size() + 1);
}

TEST_F(EngineTest, CancelAtAHostileNameEndsTheRun) {
  ASSERT_TRUE(Start(MakePackage({{.name = "first", .data = "1"}, {.name = "../x", .data = "2"},
                                 {.name = "third", .data = "3"}})));
  platform_test::AnswerBoxes({IDCANCEL});
  EXPECT_EQ(Unzip(out), ABORT_CANCELLED);
  EXPECT_EQ(Tree(out), std::vector<std::string>{"first"});
}

TEST_F(EngineTest, TheLongestTargetLandsAndOneByteMoreIsTurnedAway) {
  ASSERT_TRUE(Start(MakePackage({})));
  std::strcpy(state.unzipFolder, "C:\\OUT");
  const std::string longest(MAX_TARGET_PATH - std::strlen("C:\\OUT\\"), 'n');
  std::strcpy(state.entryPath, longest.c_str());
  EXPECT_EQ(BuildTargetPath(), 1);
  EXPECT_EQ(std::strlen(state.entryPath), size_t{MAX_TARGET_PATH});
  EXPECT_TRUE(platform_test::Boxes().empty());
  std::strcpy(state.entryPath, (longest + "n").c_str());
  EXPECT_EQ(BuildTargetPath(), 0);
  EXPECT_EQ(BoxTexts(), std::vector<std::string>{"File " + longest + "n has a name too long to unzip.  Skipping ..."});
}

TEST_F(EngineTest, ATargetOverTheLongestPathIsTurnedAway) {
  std::string name(200, 'p');
  std::string folder = dir / std::string(80, 'f');
  ASSERT_TRUE(Start(MakePackage({{.name = name, .data = "x"}, {.name = "short", .data = "y"}})));
  EXPECT_EQ(Unzip(folder), 0);
  ASSERT_EQ(BoxTexts().size(), 1u);
  EXPECT_EQ(BoxTexts()[0], "File " + name + " has a name too long to unzip.  Skipping ...");
  EXPECT_EQ(Tree(folder), std::vector<std::string>{"short"});
}

TEST_F(EngineTest, OverwritePromptAnsweredYesNoAndCancel) {
  support::WriteFile(out + "/one", "old 1");
  support::WriteFile(out + "/.two", "old 2");  // hidden files are asked about too
  support::WriteFile(out + "/three", "old 3");
  std::string package = MakePackage({{.name = "one", .data = "new 1"},
                                     {.name = ".two", .data = "new 2"},
                                     {.name = "fresh", .data = "new 4"},
                                     {.name = "three", .data = "new 3"},
                                     {.name = "after", .data = "never"}});
  ASSERT_TRUE(Start(package));
  platform_test::AnswerBoxes({IDYES, IDNO, IDCANCEL});
  EXPECT_EQ(Unzip(out), ABORT_CANCELLED);
  EXPECT_EQ(support::ReadFile(out + "/one"), "new 1");
  EXPECT_EQ(support::ReadFile(out + "/.two"), "old 2");
  EXPECT_EQ(support::ReadFile(out + "/fresh"), "new 4");
  EXPECT_EQ(support::ReadFile(out + "/three"), "old 3");
  EXPECT_FALSE(support::FileExists(out + "/after"));
  ASSERT_EQ(platform_test::Boxes().size(), 3u);
  std::string dosOut = support::DosPath(out);
  EXPECT_EQ(platform_test::Boxes()[0].text, "File " + dosOut + "\\one already exists.  Overwrite file?");
  EXPECT_EQ(platform_test::Boxes()[0].style, UINT{MB_YESNOCANCEL});
}

TEST_F(EngineTest, OverwriteAllAsksNothing) {
  support::WriteFile(out + "/one", "old");
  ASSERT_TRUE(Start(MakePackage({{.name = "one", .data = "new"}})));
  EXPECT_EQ(Unzip(out, /*overwrite=*/true), 0);
  EXPECT_EQ(support::ReadFile(out + "/one"), "new");
  EXPECT_TRUE(platform_test::Boxes().empty());
}

// In a folder the run has just made, a name is taken as missing without a
// look until the run makes it: a second entry of the same name there still
// gets the question.
TEST_F(EngineTest, ASecondEntryOfANameInAFolderTheRunMadeIsAskedAbout) {
  ASSERT_TRUE(Start(MakePackage({{.name = "made/deeper/same", .data = "first"},
                                 {.name = "made/deeper/other", .data = "o"},
                                 {.name = "made/deeper/same", .data = "second"}})));
  platform_test::AnswerBoxes({IDYES});
  EXPECT_EQ(Unzip(out), 0);
  EXPECT_EQ(BoxTexts(), std::vector<std::string>{"File " + support::DosPath(out) +
                                                 "\\made\\deeper\\same already exists.  Overwrite file?"});
  EXPECT_EQ(support::ReadFile(out + "/made/deeper/same"), "second");
}

TEST_F(EngineTest, ALoadedProgramIsSkippedAfterANotice) {
  support::WriteFile(out + "/prog", "running");
  support::WriteFile(out + "/lib", "loaded");
  platform_test::SetLoadedModules({out + "/prog", out + "/lib"});
  ASSERT_TRUE(Start(MakePackage({{.name = "prog", .data = "replacement"}, {.name = "other", .data = "o"},
                                 {.name = "lib", .data = "replacement"}, {.name = "never", .data = "n"}})));
  platform_test::AnswerBoxes({IDOK, IDCANCEL});
  EXPECT_EQ(Unzip(out, /*overwrite=*/true), ABORT_CANCELLED);
  EXPECT_EQ(support::ReadFile(out + "/prog"), "running");
  EXPECT_EQ(support::ReadFile(out + "/lib"), "loaded");
  EXPECT_EQ(support::ReadFile(out + "/other"), "o");
  EXPECT_FALSE(support::FileExists(out + "/never"));
  ASSERT_EQ(platform_test::Boxes().size(), 2u);
  std::string dosOut = support::DosPath(out);
  EXPECT_EQ(platform_test::Boxes()[0].text, "File " + dosOut + "\\prog is in use by the system.  Skipping ...");
  EXPECT_EQ(platform_test::Boxes()[0].style, UINT{MB_OKCANCEL});
}

TEST_F(EngineTest, NothingIsWrittenThroughALinkBelowTheFolder) {
  // Links planted in the unzip folder, at each level of the target a/b/c.txt.
  std::string outside = dir / "outside";
  struct Case {
    const char* what;
    std::vector<std::pair<std::string, std::string>> links;  // link -> what it names
    std::vector<std::string> folders;  // made in the unzip folder first
  };
  const Case cases[] = {
      {"the first folder", {{"a", outside}}, {}},
      {"a deeper folder", {{"a/b", outside}}, {"a"}},
      {"the file", {{"a/b/c.txt", outside + "/victim"}}, {"a/b"}},
      {"a link that stays inside", {{"a", "inner"}}, {"inner"}},
      {"a link to nothing", {{"a", outside + "/none"}}, {}},
  };
  std::string dosOut = support::DosPath(out);
  for (bool overwrite : {false, true}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.what) + (overwrite ? ", overwrite on" : ""));
      std::filesystem::remove_all(out);
      std::filesystem::remove_all(outside);
      support::WriteFile(outside + "/victim", "untouched");
      support::MakeDirs(out);
      for (const std::string& folder : c.folders) support::MakeDirs(out + "/" + folder);
      for (const auto& [link, target] : c.links) ASSERT_EQ(symlink(target.c_str(), (out + "/" + link).c_str()), 0);
      ASSERT_TRUE(Start(MakePackage({{.name = "a/b/c.txt", .data = "evil"}, {.name = "good", .data = "fine"}})));
      EXPECT_EQ(Unzip(out, overwrite), 0);
      EXPECT_EQ(BoxTexts(), std::vector<std::string>{"File " + dosOut +
                                                     "\\a\\b\\c.txt has a name that is not safe to unzip.  Skipping ..."});
      EXPECT_EQ(Tree(outside), std::vector<std::string>{"victim"});
      EXPECT_EQ(support::ReadFile(outside + "/victim"), "untouched");
      EXPECT_EQ(support::ReadFile(out + "/good"), "fine");
      TearDown();
      SetUp();
    }
  }
}

// The folders an earlier entry found or made are not tested again, but a
// level below them is, and so is the file: a link planted there before the
// run is refused as it would be for a first entry.
TEST_F(EngineTest, ALinkBelowAFolderAlreadyMadeIsStillRefused) {
  std::string outside = dir / "outside";
  support::MakeDirs(outside);
  support::MakeDirs(out + "/a");
  ASSERT_EQ(symlink(outside.c_str(), (out + "/a/b").c_str()), 0);
  ASSERT_EQ(symlink((outside + "/victim").c_str(), (out + "/a/c.txt").c_str()), 0);
  ASSERT_TRUE(Start(MakePackage(
      {{.name = "a/one", .data = "1"}, {.name = "a/b/two", .data = "2"}, {.name = "a/c.txt", .data = "3"}})));
  EXPECT_EQ(Unzip(out), 0);
  std::string dosOut = out;
  std::replace(dosOut.begin(), dosOut.end(), '/', '\\');
  EXPECT_EQ(BoxTexts(), (std::vector<std::string>{
                            "File " + dosOut + "\\a\\b\\two has a name that is not safe to unzip.  Skipping ...",
                            "File " + dosOut + "\\a\\c.txt has a name that is not safe to unzip.  Skipping ..."}));
  EXPECT_EQ(support::ReadFile(out + "/a/one"), "1");
  EXPECT_EQ(Tree(outside), std::vector<std::string>{});
}

TEST_F(EngineTest, TheUnzipFolderItselfMayBeALink) {
  std::string real = dir / "real";
  support::MakeDirs(real);
  std::string linked = dir / "linked";
  ASSERT_EQ(symlink(real.c_str(), linked.c_str()), 0);
  ASSERT_TRUE(Start(MakePackage({{.name = "a/b/c.txt", .data = "fine"}})));
  EXPECT_EQ(Unzip(linked + "/"), 0);
  EXPECT_TRUE(BoxTexts().empty());
  EXPECT_EQ(support::ReadFile(real + "/a/b/c.txt"), "fine");
}

// Within a run the folders already found or made are not looked at again,
// but one that has gone since is made again, as if nothing were known: the
// deeper level that cannot be made without it, and the file that cannot be
// created in it, send the entry through every level.
TEST_F(EngineTest, AFolderGoneDuringTheRunIsMadeAgain) {
  struct Case {
    const char* first;  // extracted first: its folders become known
    const char* second;
    const char* removed;  // then removed from the unzip folder
  };
  const Case cases[] = {
      {"a\\b\\one", "a\\b\\two", "a"},
      {"a\\b\\one", "a\\c\\two", "a"},
      {"a\\one", "a\\two", "a"},
  };
  std::string dosOut = support::DosPath(out);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.second);
    std::filesystem::remove_all(out);
    support::MakeDirs(out);
    std::strcpy(state.unzipFolder, dosOut.c_str());
    state.knownFolder[0] = '\0';
    for (const char* name : {c.first, c.second}) {
      std::strcpy(state.entryPath, (dosOut + "\\" + name).c_str());
      ASSERT_EQ(CreateFolders(), 1);
      CreateOutputFile();
      _lclose(state.outputFile);
      state.outputFile = 0;
      if (name == c.first) std::filesystem::remove_all(out + "/" + c.removed);
    }
    std::string second = c.second;
    std::replace(second.begin(), second.end(), '\\', '/');
    EXPECT_TRUE(support::FileExists(out + "/" + second));
    EXPECT_TRUE(BoxTexts().empty());
  }
}

// A hand-made package whose names are code page 437 bytes without a UTF-8
// form: "a\xC9" (╔) once became "a_" when the file was made but was looked
// for as itself, so an existing "a_" was replaced with no question. Such a
// name is now turned away whole, and names in any script land as they are,
// asked about when they exist.
TEST_F(EngineTest, NamesThatAreNotUtf8AreTurnedAwayAndOthersLandAsTheyAre) {
  support::WriteFile(out + "/a_", "keep");
  support::WriteFile(out + "/\xE4\xB8\xAD", "old");  // 中
  const std::vector<std::string> bad = {"a\xC9", "\xC0\xAF" "x", "\xED\xA0\x80", "d\xE4\xB8"};
  std::vector<ZipEntry> entries;
  for (const std::string& name : bad) entries.push_back({.name = name, .data = "evil"});
  entries.push_back({.name = "\xE4\xB8\xAD", .data = "new"});
  entries.push_back({.name = "\xF0\x9F\x98\x80/caf\xC3\xA9", .data = "emoji"});  // 😀/café
  ASSERT_TRUE(Start(MakePackage(entries)));
  platform_test::AnswerBoxes({IDOK, IDOK, IDOK, IDOK, IDYES});
  EXPECT_EQ(Unzip(out), 0);
  std::vector<std::string> texts = BoxTexts();
  ASSERT_EQ(texts.size(), bad.size() + 1);
  for (size_t i = 0; i < bad.size(); i++) {
    EXPECT_EQ(texts[i], "File " + bad[i] + " has a name that is not safe to unzip.  Skipping ...");
  }
  EXPECT_NE(texts.back().find("\xE4\xB8\xAD already exists"), std::string::npos) << texts.back();
  EXPECT_EQ(support::ReadFile(out + "/a_"), "keep");
  EXPECT_EQ(support::ReadFile(out + "/\xE4\xB8\xAD"), "new");
  EXPECT_EQ(support::ReadFile(out + "/\xF0\x9F\x98\x80/caf\xC3\xA9"), "emoji");
  EXPECT_EQ(Tree(out), (std::vector<std::string>{"a_", "\xE4\xB8\xAD", "\xF0\x9F\x98\x80", "\xF0\x9F\x98\x80/caf\xC3\xA9"}));
}
