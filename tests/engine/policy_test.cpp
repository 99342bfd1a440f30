// Who answers: the words a run is started with, and the answers an
// unattended run gives its questions.
#include <string>
#include <vector>

#include "base/policy.h"
#include "base/state.h"
#include "tests/engine/engine_fixture.h"

TEST(RunPolicyTest, TheWordsOfARun) {
  const std::string LONGEST_FOLDER = "/tmp/x" + std::string(254, 'x');
  const std::string TOO_LONG_FOLDER = LONGEST_FOLDER + "/";
  struct Case {
    std::vector<const char*> words;
    const char* refusal;  // nullptr: taken
    uint16_t action = ACTION_DIALOG;
    bool overwrite = false;
    bool noRun = false;
    bool quiet = false;
  };
  const Case cases[] = {
      {{}, nullptr},
      // The emulator's "--" after the package's path.
      {{"--"}, nullptr},
      {{"--target", "/tmp/x"}, nullptr, ACTION_UNZIP},
      {{"--target=/tmp/x"}, nullptr, ACTION_UNZIP},
      {{"--overwrite", "--target", "/tmp/x", "--no-run", "--quiet"}, nullptr, ACTION_UNZIP, true, true, true},
      // With a user at the dialog: its boxes ticked or not.
      {{"--overwrite", "--no-run", "--"}, nullptr, ACTION_DIALOG, true, true},
      {{"--list"}, nullptr, ACTION_LIST},
      {{"--check", "--quiet"}, nullptr, ACTION_CHECK, false, false, true},
      {{"--help"}, nullptr, ACTION_HELP},
      {{"--frobnicate"}, "unknown option \"--frobnicate\""},
      {{"-h"}, "unknown option \"-h\""},
      {{"pkg.zip"}, "unexpected argument \"pkg.zip\""},
      {{"--", "--list"}, "unexpected argument \"--list\""},
      {{"--target"}, "--target needs a folder"},
      {{"--target", ""}, "--target needs a folder"},
      {{"--target", "a", "--target", "b"}, "--target and --target cannot go together"},
      {{"--list", "--check"}, "--list and --check cannot go together"},
      {{"--help", "--target", "a"}, "--help and --target cannot go together"},
      {{"--list", "--overwrite"}, "--overwrite does not go with --list"},
      {{"--check", "--no-run"}, "--no-run does not go with --check"},
      {{"--quiet"}, "--quiet does not go with the dialog"},
      {{"--list", "--quiet"}, "--quiet does not go with --list"},
      // A folder longer than the folder field takes, never cut to fit.
      {{"--target", LONGEST_FOLDER.c_str()}, nullptr, ACTION_UNZIP},
      {{"--target", TOO_LONG_FOLDER.c_str()}, "the --target folder is longer than the 260 bytes a folder may have"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.words));
    state.policy = RunPolicy{};
    std::vector<char*> words;
    for (const char* w : c.words) words.push_back(const_cast<char*>(w));
    TASKINFO task = {};
    task.commandWordCount = static_cast<int>(words.size());
    task.commandWords = words.data();
    char why[500] = "";
    ASSERT_EQ(DecideRunPolicy(task, why, sizeof why), c.refusal == nullptr ? TRUE : FALSE);
    if (c.refusal != nullptr) {
      EXPECT_STREQ(why, c.refusal);
      EXPECT_EQ(state.policy.action, ACTION_DIALOG);
      continue;
    }
    EXPECT_EQ(state.policy.action, c.action);
    EXPECT_EQ(state.policy.unattended, c.action != ACTION_DIALOG ? 1 : 0);
    EXPECT_EQ(state.policy.overwrite, c.overwrite ? 1 : 0);
    EXPECT_EQ(state.policy.noRun, c.noRun ? 1 : 0);
    EXPECT_EQ(state.policy.quiet, c.quiet ? 1 : 0);
    if (c.action == ACTION_UNZIP) {
      EXPECT_EQ(std::string(state.policy.folder).substr(0, 6), "/tmp/x");
    }
  }
  state.policy = RunPolicy{};
}

// The host's words (KORVEX_FOLDER as --target) give way to an action of the
// command line, and take its other options.
TEST(RunPolicyTest, TheCommandLineComesBeforeTheHostsWords) {
  char target[] = "--target";
  char hostFolder[] = "/tmp/host";
  char overwrite[] = "--overwrite";
  char* hostWords[] = {target, hostFolder, overwrite};
  struct Case {
    std::vector<const char*> command;
    uint16_t action;
    const char* folder;
    bool overwrite;
    bool noRun;
    const char* spelling;
  };
  // The host's --overwrite is its own run's only.
  const Case cases[] = {
      {{}, ACTION_UNZIP, "/tmp/host", true, false, "KORVEX_OVERWRITE=1"},
      {{"--no-run"}, ACTION_UNZIP, "/tmp/host", true, true, "KORVEX_OVERWRITE=1"},
      {{"--target", "/tmp/command"}, ACTION_UNZIP, "/tmp/command", false, false, "--overwrite"},
      {{"--list"}, ACTION_LIST, nullptr, false, false, "--overwrite"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.command));
    std::vector<char*> words;
    for (const char* w : c.command) words.push_back(const_cast<char*>(w));
    TASKINFO task = {};
    task.commandWordCount = static_cast<int>(words.size());
    task.commandWords = words.data();
    task.argumentCount = 3;
    task.arguments = hostWords;
    char why[500] = "";
    ASSERT_EQ(DecideRunPolicy(task, why, sizeof why), TRUE) << why;
    EXPECT_EQ(state.policy.action, c.action);
    if (c.folder != nullptr) {
      EXPECT_STREQ(state.policy.folder, c.folder);
    }
    EXPECT_EQ(state.policy.overwrite, c.overwrite ? 1 : 0);
    EXPECT_EQ(state.policy.noRun, c.noRun ? 1 : 0);
    EXPECT_STREQ(state.policy.overwriteSpelling, c.spelling);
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
  EXPECT_EQ(boxes[0].text, "File " + dosOut +
                               "\\kept already exists.  Overwrite file? No: kept "
                               "(--overwrite replaces files)");
  EXPECT_EQ(boxes[0].style, UINT{MB_YESNOCANCEL | MB_DEFBUTTON2});
  EXPECT_EQ(boxes[0].answer, IDNO);
  EXPECT_EQ(boxes[1].style, UINT{MB_OKCANCEL});
  EXPECT_EQ(boxes[1].answer, IDOK);
  EXPECT_EQ(boxes[2].text, "File ../outside has a name that is not safe to unzip.  Skipping ...");
  EXPECT_EQ(boxes[2].answer, IDOK);
}
