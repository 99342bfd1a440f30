// Who answers: the words a run is started with, and the answers an
// unattended run gives its questions.
#include <string>
#include <vector>

#include "base/policy.h"
#include "base/state.h"
#include "tests/engine/engine_fixture.h"

TEST(RunPolicyTest, TheWordsOfAnUnattendedRun) {
  const std::string LONGEST_FOLDER = "/tmp/x" + std::string(254, 'x');
  const std::string TOO_LONG_FOLDER = LONGEST_FOLDER + "/";
  struct Case {
    std::vector<const char*> words;
    bool taken;
    bool unattended;
    bool overwrite;
  };
  const Case cases[] = {
      {{}, true, false, false},
      {{"--target", "/tmp/x"}, true, true, false},
      {{"--target", "/tmp/x", "--overwrite"}, true, true, true},
      {{"--overwrite", "--target", "/tmp/x"}, true, true, true},
      {{"--overwrite"}, false},
      {{"--target"}, false},
      {{"--target", ""}, false},
      {{"--target", "a", "--target", "b"}, false},
      {{"--list"}, false},
      // A folder longer than the folder field takes, never cut to fit.
      {{"--target", LONGEST_FOLDER.c_str()}, true, true, false},
      {{"--target", TOO_LONG_FOLDER.c_str()}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.words));
    state.policy = RunPolicy{};
    std::vector<char*> words;
    for (const char* w : c.words) words.push_back(const_cast<char*>(w));
    EXPECT_EQ(DecideRunPolicy(static_cast<int>(words.size()), words.data()), c.taken ? TRUE : FALSE);
    if (!c.taken) continue;
    EXPECT_EQ(state.policy.unattended, c.unattended ? 1 : 0);
    EXPECT_EQ(state.policy.overwrite, c.overwrite ? 1 : 0);
    if (c.unattended) {
      EXPECT_EQ(std::string(state.policy.folder).substr(0, 6), "/tmp/x");
    }
  }
  state.policy = RunPolicy{};
}

// Each question of an unattended run is shown with its safe answer as the
// default button, which a host with nobody at the screen takes (the test
// desktop too, given no answers): an existing file is kept and said so, a
// program in use and an unsafe name are skipped, and the run completes.
TEST_F(EngineTest, UnattendedEveryQuestionGetsTheAnswerThatLosesNothing) {
  support::WriteFile(out + "/kept", "old");
  support::WriteFile(out + "/prog", "running");
  platform_test::SetLoadedModules({out + "/prog"});
  ASSERT_TRUE(Start(MakePackage({{.name = "kept", .data = "new"},
                                 {.name = "prog", .data = "replacement"},
                                 {.name = "../outside", .data = "x"},
                                 {.name = "fresh", .data = "f"}})));
  state.policy.unattended = 1;
  EXPECT_EQ(Unzip(out), 0);
  EXPECT_EQ(support::ReadFile(out + "/kept"), "old");
  EXPECT_EQ(support::ReadFile(out + "/prog"), "running");
  EXPECT_FALSE(support::FileExists(dir / "outside"));
  EXPECT_EQ(support::ReadFile(out + "/fresh"), "f");
  EXPECT_EQ(state.skippedCount, 2u);
  EXPECT_EQ(ExitStatus(), EXIT_SKIPPED);

  const std::string dosOut = support::DosPath(out);
  const std::vector<platform_test::BoxRecord>& boxes = platform_test::Boxes();
  ASSERT_EQ(boxes.size(), 3u);
  EXPECT_EQ(boxes[0].text, "File " + dosOut + "\\kept already exists.  Overwrite file? No: kept "
                           "(KORVEX_OVERWRITE=1 replaces files)");
  EXPECT_EQ(boxes[0].style, UINT{MB_YESNOCANCEL | MB_DEFBUTTON2});
  EXPECT_EQ(boxes[0].answer, IDNO);
  EXPECT_EQ(boxes[1].style, UINT{MB_OKCANCEL});
  EXPECT_EQ(boxes[1].answer, IDOK);
  EXPECT_EQ(boxes[2].text, "File ../outside has a name that is not safe to unzip.  Skipping ...");
  EXPECT_EQ(boxes[2].answer, IDOK);
}
