// The script front-end: reading scripts in-process, and whole runs of
// desktop_driver (script_driver.cpp) as separate processes, checked by
// their transcript and exit code.
#include "platform/common/desktop/script.h"

#include <sstream>

#include "tests/desktop/desktop_fixture.h"
#include "tests/support/support.h"

using desktop::ScriptAction;
using desktop::ScriptLine;

// The parser skips a comment, an empty line and a blanks-only line, so these sixteen script lines
// give thirteen actions. Each action keeps the number of its own line in the script.
TEST(ScriptReading, ActionsAndTheirArguments) {
  std::vector<ScriptLine> lines;
  std::string error;
  ASSERT_TRUE(desktop::ParseScript(
      "# a comment\n"
      "\n"
      "   \t\n"
      "type 106 C:\\out  dir \r\n"
      "type 106\n"
      "click 2\n"
      "key Enter\n"
      "key escape\n"
      "key Alt+U\n"
      "key .\n"
      "key \xC3\xA9\n"
      "shift down\n"
      "shift up\n"
      "answer Yes\n"
      "answer cancel\n"
      "polls 12\n",
      &lines, &error))
      << error;
  ASSERT_EQ(lines.size(), 13u);
  // Line numbers count the skipped lines too, so the first action, on the script's fourth line,
  // reports 4.
  EXPECT_EQ(lines[0].number, 4);
  EXPECT_EQ(lines[0].action, ScriptAction::Type);
  EXPECT_EQ(lines[0].id, 106);
  // The text is the rest of the line, blanks and all (but not the CR of a
  // CRLF file).
  EXPECT_EQ(lines[0].text, "C:\\out  dir ");
  // A `type` with nothing after the control number is not an error: its text is empty.
  EXPECT_EQ(lines[1].text, "");
  EXPECT_EQ(lines[2].action, ScriptAction::Click);
  EXPECT_EQ(lines[2].id, 2);
  // Key names match in any case ("escape" is read as Escape), while action names do not ("Click"
  // is refused in the next test).
  EXPECT_EQ(lines[3].virtualKey, static_cast<UINT>(VK_RETURN));
  EXPECT_EQ(lines[4].virtualKey, static_cast<UINT>(VK_ESCAPE));
  // For Alt+U the parser sets the alt flag, the virtual key is the upper-case letter, and the
  // character is its lower case.
  EXPECT_TRUE(lines[5].alt);
  EXPECT_EQ(lines[5].virtualKey, static_cast<UINT>('U'));
  EXPECT_EQ(lines[5].character, 'u');
  // '.' has no key of its own: its ASCII code would be VK_DELETE.
  EXPECT_EQ(lines[6].character, '.');
  EXPECT_EQ(lines[6].virtualKey, static_cast<UINT>(VK_PACKET));
  EXPECT_EQ(lines[7].character, 0xE9);  // UTF-8 in the script, ANSI typed
  EXPECT_EQ(lines[8].action, ScriptAction::ShiftDown);
  EXPECT_EQ(lines[9].action, ScriptAction::ShiftUp);
  // Button names match in any case too: "cancel" gives IDCANCEL.
  EXPECT_EQ(lines[10].button, IDYES);
  EXPECT_EQ(lines[11].button, IDCANCEL);
  EXPECT_EQ(lines[12].count, 12);
}

TEST(ScriptReading, LinesThatAreNoAction) {
  const std::pair<const char*, const char*> cases[] = {
      {"frob 1", "unknown action 'frob'"},
      {"Click 1", "unknown action 'Click'"},
      {"click", "expected a control number after 'click', found ''"},
      {"click OK", "expected a control number after 'click', found 'OK'"},
      {"click 70000", "expected a control number after 'click', found '70000'"},
      {"type x y", "expected a control number after 'type', found 'x'"},
      {"key", "expected a key after 'key'"},
      {"key Ctrl+C", "unknown key 'Ctrl+C'"},
      {"key ab", "unknown key 'ab'"},
      {"key Alt+", "unknown key 'Alt+'"},
      {"key \xE2\x82\xAC\xE2\x82\xAC", "unknown key '\xE2\x82\xAC\xE2\x82\xAC'"},
      {"shift", "expected 'shift down' or 'shift up'"},
      {"answer Maybe", "unknown button 'Maybe' (OK, Cancel, Yes or No)"},
      {"polls", "expected a count after 'polls', found ''"},
      {"polls -1", "expected a count after 'polls', found '-1'"},
  };
  for (const auto& [line, why] : cases) {
    SCOPED_TRACE(line);
    std::vector<ScriptLine> lines;
    std::string error;
    // The bad line sits between a good action and a comment line before it, and a good action
    // after it.
    EXPECT_FALSE(desktop::ParseScript(std::string("click 1\n# fine\n") + line + "\nclick 2\n", &lines, &error));
    EXPECT_EQ(error, std::string("line 3: ") + why);
  }
}

namespace {

// The result of one driver run: its exit code, the transcript split into lines without their
// newlines, and whatever it wrote to standard error.
struct Outcome {
  int exitCode;
  std::vector<std::string> transcript;
  std::string err;
};

class ScriptRun : public ::testing::Test {
 protected:
  // Writes the script lines to the temporary folder, each ending in a newline. It then starts
  // desktop_driver with KORVEX_SCRIPT and KORVEX_TRANSCRIPT pointing into that folder, and reads
  // back the transcript the run left.
  Outcome Run(const std::vector<std::string>& script, const std::vector<std::string>& args = {}) {
    std::string text;
    for (const std::string& line : script) text += line + "\n";
    support::WriteFile(dir / "script", text);
    // Extra arguments such as "stubborn" follow the driver's path, in order.
    std::vector<std::string> argv = {std::string(KORVEX_BUILD_DIR) + "/tests/desktop_driver"};
    argv.insert(argv.end(), args.begin(), args.end());
    support::ProcessResult p =
        support::Run(argv, {{"KORVEX_SCRIPT", dir / "script"}, {"KORVEX_TRANSCRIPT", dir / "transcript"}});
    Outcome o{p.exitCode, {}, p.err};
    // A driver that stops before writing a transcript leaves no file, and the transcript is then
    // empty rather than a read failure.
    std::istringstream in(support::FileExists(dir / "transcript") ? support::ReadFile(dir / "transcript") : "");
    for (std::string line; std::getline(in, line);) o.transcript.push_back(line);
    return o;
  }

  // The lines of the transcript from the first that starts with `from`.
  static std::vector<std::string> From(const Outcome& o, const std::string& from) {
    for (size_t i = 0; i < o.transcript.size(); i++) {
      // rfind with position 0 only matches at the start, so this is a prefix test. With no match
      // the empty result makes any comparison with an expected list fail.
      if (o.transcript[i].rfind(from, 0) == 0) return {o.transcript.begin() + static_cast<long>(i), o.transcript.end()};
    }
    return {};
  }

  // Each test gets its own folder, and every Run in it overwrites the same script and transcript
  // files.
  support::TempDir dir;
};

// The lines the driver writes first: the dialog's caption, then each control with its text and any
// checked, hidden or disabled state. Quotes and backslashes in the text appear escaped.
const std::vector<std::string> DIALOG_SHOWN = {
    // A backslash shows as "/" (paths read as Linux paths).
    "dialog \"Driver \\\"test\\\" / dialog\"",
    "control 101 \"Line one\\nline two\"",
    "control 105 \"Unzip To &Folder: \"",
    "control 106 \"C:/TEMP\"",
    "control 102 \"&Overwrite Files Without Prompting\" checked",
    "control 111 \"\" hidden",
    "control 1 \"&Unzip\"",
    "control 113 \"Run &Korvex\" disabled",
    "control 2 \"&Close\"",
    "control 104 \"&Help\"",
    "control 112 \"&About\"",
    "control 103 \"M\xC3\xBCller\"",
    "control 109 \"ready\"",
};

// The driver's Unzip run, from its start to its end, when no input comes.
const std::vector<std::string> RUN_OF_THREE_STEPS = {
    "status \"\"", "cursor wait", "status \"Step 1\"", "status \"Step 2\"", "status \"Step 3\"", "cursor arrow",
};

// Takes the first list by value and returns it with the second appended, leaving the caller's
// lists untouched.
std::vector<std::string> Join(std::vector<std::string> a, const std::vector<std::string>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

}  // namespace

TEST_F(ScriptRun, ATypedFolderAndARunToTheEnd) {
  Outcome o = Run({"# unzip to a folder typed in", "", "type 106 D:\\out \"x\"", "click 1"});
  // The exit code is the value the dialog ended with, here 5 from Escape once the script is used
  // up.
  EXPECT_EQ(o.exitCode, 5) << o.err;
  std::vector<std::string> expected = Join(DIALOG_SHOWN, RUN_OF_THREE_STEPS);
  expected = Join(expected, {
                                "status \"Done: D:/out \\\"x\\\"\"",
                                "box dialog 0x0 \"Driver\" \"Done\" -> OK",
                                // The script is used up: Escape closes the dialog.
                                "enddialog 5",
                                "exit 5",
                            });
  EXPECT_EQ(o.transcript, expected);
  EXPECT_EQ(o.err, "");
}

// The Escape after "polls 2" is held back until the run has drawn all three steps, so its Abort?
// box appears after Step 3. After "No" the run ends normally. The Done box takes its default
// because the next line is a click. Help's Question? box then takes the last answer.
TEST_F(ScriptRun, PollsHoldInputBackFromTheDrains) {
  Outcome o = Run({"click 1", "polls 2", "key Escape", "answer No", "click 104", "answer Yes"});
  EXPECT_EQ(From(o, "status \"Step 1\""), (std::vector<std::string>{
                                             "status \"Step 1\"",
                                             "status \"Step 2\"",
                                             "status \"Step 3\"",
                                             "box dialog 0x124 \"Driver\" \"Abort?\" -> No",
                                             "cursor arrow",
                                             "status \"Done: C:/TEMP\"",
                                             // Not an answer next: the box takes its default.
                                             "box dialog 0x0 \"Driver\" \"Done\" -> OK",
                                             "box dialog 0x223 \"Driver\" \"Question?\" -> Yes",
                                             "enddialog 5",
                                             "exit 5",
                                         }));
}

TEST_F(ScriptRun, InputDuringARunAsksInsteadOfActing) {
  // Yes to the first question ends the run; the click never reaches Close.
  Outcome o = Run({"click 1", "click 2", "answer Yes"});
  EXPECT_EQ(From(o, "status \"Step 1\""), (std::vector<std::string>{
                                             "status \"Step 1\"",
                                             "box dialog 0x124 \"Driver\" \"Abort?\" -> Yes",
                                             "cursor arrow",
                                             "status \"Unzip Aborted\"",
                                             "enddialog 1",
                                             "exit 1",
                                         }));
  // Typing during a run asks once per key press and changes nothing.
  o = Run({"click 1", "type 106 ab"});
  // Each of the two typed characters raises its own Abort? box after a step, answered No by
  // default. The folder stays C:/TEMP.
  EXPECT_EQ(From(o, "status \"Step 1\""), (std::vector<std::string>{
                                             "status \"Step 1\"",
                                             "box dialog 0x124 \"Driver\" \"Abort?\" -> No",
                                             "status \"Step 2\"",
                                             "box dialog 0x124 \"Driver\" \"Abort?\" -> No",
                                             "status \"Step 3\"",
                                             "cursor arrow",
                                             "status \"Done: C:/TEMP\"",
                                             "box dialog 0x0 \"Driver\" \"Done\" -> OK",
                                             "enddialog 5",
                                             "exit 5",
                                         }));
}

// Each step's effect shows in the transcript. "x" and Backspace clear the folder field and é
// becomes its whole text, which the Done line shows. Shift+Tab reaches About, and Space and Enter
// each press it, giving an exec line. Alt+h opens Help's box and Alt+U starts the run.
TEST_F(ScriptRun, KeysShiftAndMnemonics) {
  Outcome o = Run({
      "key x",          // replaces the selected folder
      "key Backspace",  //
      "key \xC3\xA9",   // typed in ANSI, shown in UTF-8
      "shift down",     //
      "key Tab",        // backwards from the field: About
      "shift up",       //
      "key Space",      // About reports a program start
      "key Alt+h",      // Help
      "answer Cancel",  //
      "key Enter",      // About has the focus: it is the default button
      "key Alt+U",      //
  });
  EXPECT_EQ(o.exitCode, 5) << o.err;
  std::vector<std::string> expected = Join(
      {
          "exec \"prog \\\"arg\\\"\" -> 33",
          "box dialog 0x223 \"Driver\" \"Question?\" -> Cancel",
          "exec \"prog \\\"arg\\\"\" -> 33",
      },
      RUN_OF_THREE_STEPS);
  expected = Join(expected, {
                                "status \"Done: \xC3\xA9\"",
                                "box dialog 0x0 \"Driver\" \"Done\" -> OK",
                                "enddialog 5",
                                "exit 5",
                            });
  // Comparing from the first exec line skips the dialog listing, which the keys before it do not
  // change.
  EXPECT_EQ(From(o, "exec"), expected);
}

// Each script parses but names something the shown dialog or box cannot do. The driver then writes
// an error line quoting the script line, then "exit 255".
TEST_F(ScriptRun, LinesThatCannotApplyEndTheRunWith255) {
  struct Case {
    std::vector<std::string> script;
    std::vector<std::string> args;
    std::string error;
  };
  const Case cases[] = {
      {{"click 999"}, {}, "line 1: the dialog has no control 999"},
      {{"# hidden by the dialog", "click 111"}, {}, "line 2: control 111 is hidden"},
      {{"type 1 x"}, {}, "line 1: control 1 is not an edit field"},
      {{"answer OK"}, {}, "line 1: 'answer' but no message box is shown"},
      {{"click 104", "answer OK"}, {}, "line 2: the box \\\"Question?\\\" has no OK button"},
      {{"click 104"}, {"stubborn"}, "line 2: the script is used up and Escape does not end the dialog"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.error);
    Outcome o = Run(c.script, c.args);
    EXPECT_EQ(o.exitCode, 255);
    // At least the error line and the exit line must be there, since the checks below read the
    // last two lines.
    ASSERT_GE(o.transcript.size(), 2u);
    // The first line being the dialog's shows the dialog was up before the failing line was tried.
    EXPECT_EQ(o.transcript.front(), DIALOG_SHOWN.front());
    EXPECT_EQ(o.transcript[o.transcript.size() - 2], "error \"" + c.error + "\"");
    EXPECT_EQ(o.transcript.back(), "exit 255");
  }
  // A script that does not read runs nothing at all.
  Outcome o = Run({"click 1", "frob"});
  EXPECT_EQ(o.exitCode, 255);
  EXPECT_EQ(o.transcript, (std::vector<std::string>{"error \"line 2: unknown action 'frob'\"", "exit 255"}));
}

TEST(ScriptSetUp, WhereTheTranscriptGoesAndWhatStopsAStart) {
  support::TempDir dir;
  std::string driver = std::string(KORVEX_BUILD_DIR) + "/tests/desktop_driver";
  support::WriteFile(dir / "script", "key Escape\n");

  // Without KORVEX_TRANSCRIPT the transcript is standard error.
  support::ProcessResult p =
      support::Run({driver}, {{"KORVEX_SCRIPT", dir / "script"}, {"KORVEX_TRANSCRIPT", support::UNSET}});
  EXPECT_EQ(p.exitCode, 5);
  // Standard error starts with the dialog line, followed by its newline.
  EXPECT_EQ(p.err.substr(0, DIALOG_SHOWN[0].size() + 1), DIALOG_SHOWN[0] + "\n");
  // The last seven characters are exactly "exit 5" and its newline.
  EXPECT_EQ(p.err.substr(p.err.size() - 7), "exit 5\n");

  // Each of these stops the program at once with one line on standard error.
  struct Case {
    const char* what;
    std::map<std::string, std::string> env;
    std::string mentions;
  };
  // Each case keeps the script in place and changes only the variables named. The expected text is
  // the usage hint or the path the driver could not use.
  const Case cases[] = {
      {"neither terminal nor script", {{"KORVEX_SCRIPT", support::UNSET}}, "--target FOLDER"},
      {"an empty KORVEX_SCRIPT", {{"KORVEX_SCRIPT", ""}}, "--target FOLDER"},
      {"a script that is not there", {{"KORVEX_SCRIPT", dir / "missing"}}, dir / "missing"},
      {"a script that is a folder", {{"KORVEX_SCRIPT", dir.path()}}, dir.path()},
      {"a transcript that cannot be written",
       {{"KORVEX_SCRIPT", dir / "script"}, {"KORVEX_TRANSCRIPT", dir / "no/such/folder"}},
       dir / "no/such/folder"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    p = support::Run({driver}, c.env);
    EXPECT_EQ(p.exitCode, 255);
    ASSERT_FALSE(p.err.empty());
    // The only newline is the last character, so standard error holds exactly one complete line.
    EXPECT_EQ(p.err.find('\n'), p.err.size() - 1) << p.err;
    EXPECT_NE(p.err.find(c.mentions), std::string::npos) << p.err;
    // Nothing goes to standard output in any of these refusals.
    EXPECT_EQ(p.out, "");
  }
}
