// The main dialog, driven by a script in a separate process: every command
// and what the transcript shows of it.
#include "tests/e2e/e2e_fixture.h"

namespace {

// The prefix of a message box owned by the dialog with the number 0x0. Tests append the quoted
// text and the " -> " answer.
const std::string BOX = "box dialog 0x0 \"Korvex Self-Extractor\" ";

}  // namespace

// Typing a path into control 106 and clicking control 1 starts a run into that folder.
TEST_F(E2eTest, UnzipFromTheFolderTyped) {
  std::string package = Pack({});
  RunResult r = Run(package, {"type 106 " + Shown(out), "click 1"});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  // The title names the package file in brackets; Pack always writes it as "package".
  EXPECT_EQ(r.transcript.front(), "dialog \"Korvex Self-Extractor [package]\"");
  const std::vector<std::string> controls = {
      "control 101 \"To unzip all files in package to the specified folder press the Unzip button.\"",
      "control 105 \"Unzip To &Folder: \"",
      "control 106 " + Quoted(OfferedTemp()),
      "control 102 \"&Overwrite Files Without Prompting\"",
      "control 111 \"\" hidden",
      "control 1 \"&Unzip\"",
      "control 113 \"Run &Korvex\"",
      "control 2 \"&Close\"",
      "control 104 \"&Help\"",
      "control 112 \"&About\"",
      "control 103 \"\"",
      "control 109 \"\"",
  };
  // This is an ASSERT so the indexing below stays in range.
  ASSERT_GE(r.transcript.size(), controls.size() + 1);
  for (size_t i = 0; i < controls.size(); i++) EXPECT_EQ(r.transcript[i + 1], controls[i]);
  EXPECT_TRUE(Has(r, "status \"Unzipping guide.txt\""));
  EXPECT_TRUE(Has(r, "status \"3 file(s) unzipped successfully\""));
  // The count appears twice: in the status line and in the box, which the script answers OK.
  EXPECT_TRUE(Has(r, BOX + "\"3 file(s) unzipped successfully\" -> OK"));
  EXPECT_TRUE(Has(r, "cursor wait"));
  // Second to last, because the exit line always comes after enddialog.
  EXPECT_EQ(r.transcript[r.transcript.size() - 2], "enddialog 1");
  EXPECT_EQ(r.transcript.back(), "exit 0");
  EXPECT_EQ(support::ReadFile(out + "/docs/guide.txt"), support::ReadFile(input + "/docs/guide.txt"));
  EXPECT_EQ(support::ReadFile(out + "/data/table.bin"), support::ReadFile(input + "/data/table.bin"));
}

TEST_F(E2eTest, IntroTextComesBeforeTheDialog) {
  // The intro box has no owner, since it appears before the dialog exists. Its newline shows as
  // \n, as Quoted writes it.
  RunResult r = Run(Pack({"--intro", "Welcome aboard.\nPress Unzip."}), {});
  ASSERT_GE(r.transcript.size(), 2u);
  EXPECT_EQ(r.transcript[0], "box none 0x0 \"Korvex Self-Extractor\" \"Welcome aboard.\\nPress Unzip.\" -> OK");
  EXPECT_EQ(r.transcript[1].rfind("dialog ", 0), 0u);
}

TEST_F(E2eTest, OverwriteOptionTicksItsBox) {
  // Has matches whole lines, so the second check fails if " checked" is appended without the
  // option.
  EXPECT_TRUE(Has(Run(Pack({"--overwrite"}), {}), "control 102 \"&Overwrite Files Without Prompting\" checked"));
  EXPECT_TRUE(Has(Run(Pack({}), {}), "control 102 \"&Overwrite Files Without Prompting\""));
}

TEST_F(E2eTest, TheFolderOffered) {
  // Offered when TEMP is empty: the TEMP folder under HOME's .config/korvex.
  std::string windowsTemp = "control 106 " + Quoted(home + "/.config/korvex/TEMP");
  struct Case {
    const char* what;
    std::vector<std::string> options;
    std::map<std::string, std::string> env;
    std::string line;
  };
  const Case cases[] = {
      {"from the settings", {"--folder", "/opt/target"}, {}, "control 106 \"/opt/target\""},
      {"TEMP", {}, {{"TEMP", "/var/tmp/x"}}, "control 106 \"/var/tmp/x\""},
      {"TEMP outside ASCII", {}, {{"TEMP", "/var/tmp/M\xC3\xBCller"}}, "control 106 \"/var/tmp/M\xC3\xBCller\""},
      // Without TEMP the host offers its temporary folder; a lower-case
      // "temp" is another variable.
      {"lower-case temp", {}, {{"TEMP", support::UNSET}, {"temp", "/lower"}, {"TMPDIR", "/tmpdir"}},
       "control 106 \"/tmpdir\""},
      {"empty TEMP", {}, {{"TEMP", ""}}, windowsTemp},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Wine sets TEMP of its own, whatever the environment says.
    if (OnWindows() && !c.env.empty()) continue;
    RunResult r = Run(Pack(c.options), {}, c.env);
    EXPECT_TRUE(Has(r, c.line)) << r.transcript.size();
  }
}

TEST_F(E2eTest, NoFolderMakesCloseTheDefault) {
  // "type 106" with no text empties the field, so the Unzip click has no folder.
  RunResult r = Run(Pack({}), {"type 106", "click 1", "key Enter"});
  EXPECT_TRUE(Has(r, "box dialog 0x10 \"Korvex Self-Extractor\" \"No folder specified.\" -> OK"));
  // Enter after the failed Unzip closes the dialog instead of starting a run.
  int box = Find(r, "box dialog 0x10");
  ASSERT_GE(box, 0);
  EXPECT_EQ(r.transcript[box + 1], "enddialog 1");
  EXPECT_EQ(r.exitCode, 0);
}

TEST_F(E2eTest, ASecondRunCountsFromZero) {
  // Between the runs, "click 102" ticks the overwrite box, so the second run writes over the
  // first's files without prompting.
  RunResult r = Run(Pack({}), {"type 106 " + Shown(out), "click 1", "answer OK", "click 102", "click 1"});
  int first = Find(r, BOX + "\"3 file(s) unzipped successfully\"");
  ASSERT_GE(first, 0);
  bool again = false;
  for (size_t i = first + 1; i < r.transcript.size(); i++) {
    // The second box still says 3, not 6, which shows the count was reset.
    again = again || r.transcript[i] == BOX + "\"3 file(s) unzipped successfully\" -> OK";
  }
  EXPECT_TRUE(again);
  EXPECT_EQ(r.exitCode, 0);
}

TEST_F(E2eTest, AnAbortedRunEndsTheDialog) {
  // A 3000000-byte file keeps the run going long enough for the script to abort it.
  support::WriteFile(input + "/large.txt", support::TextLike(3000000, 13));
  for (const char* polls : {"polls 0", "polls 5"}) {
    SCOPED_TRACE(polls);
    RunResult r = Run(Pack({}), {"type 106 " + Shown(out), "click 1", polls, "click 2", "answer Yes"});
    EXPECT_TRUE(Has(r, "box dialog 0x124 \"Korvex Self-Extractor\" \"Abort unzip operation?\" -> Yes"));
    int aborted = Find(r, "status \"Unzip Aborted\"");
    ASSERT_GE(aborted, 0);
    EXPECT_EQ(r.transcript[aborted + 1], "enddialog 1");
    EXPECT_EQ(Find(r, BOX + "\"3 file(s)"), -1);
    // Status 2 is the code a cancelled run gives.
    EXPECT_EQ(r.exitCode, 2);
  }
}

TEST_F(E2eTest, NoToTheAbortQuestionLetsTheRunFinish) {
  support::WriteFile(input + "/large.txt", support::TextLike(3000000, 13));
  // Escape during a run asks the same abort question that Close does.
  RunResult r = Run(Pack({}), {"type 106 " + Shown(out), "click 1", "key Escape", "answer No"});
  EXPECT_TRUE(Has(r, "box dialog 0x124 \"Korvex Self-Extractor\" \"Abort unzip operation?\" -> No"));
  // Four files: the three samples plus large.txt.
  EXPECT_TRUE(Has(r, BOX + "\"4 file(s) unzipped successfully\" -> OK"));
  EXPECT_EQ(support::ReadFile(out + "/large.txt").size(), 3000000u);
}

TEST_F(E2eTest, HelpAndAbout) {
  RunResult r = Run(Pack({}), {"click 104", "click 112"});
  EXPECT_TRUE(Has(r, BOX + Quoted("To unzip all files in package press the \"Unzip\" button. Files will be unzipped "
                                  "to the folder specified in the \"Unzip To Folder\" field. This folder will be "
                                  "created if it does not exist.\n\nYou can also unzip this file with a standard zip "
                                  "utility like Korvex or PKUNZIP.") +
                         " -> OK"));
  // Matched by prefix, because the About text goes on after its first line.
  int about = Find(r, BOX + "\"Korvex Self-Extractor 1.0\\n");
  EXPECT_GE(about, 0);
}
