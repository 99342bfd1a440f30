// The terminal front-end as a user meets it: a package run in a tmux pane,
// driven from the keyboard and the mouse, its screen read back.
#include <signal.h>

#include <filesystem>
#include <functional>
#include <regex>
#include <sstream>

#include "tests/terminal/tmux_fixture.h"

namespace {

const std::string CAPTION = "Korvex Self-Extractor [package]";
const std::string RESULT = "3 file(s) unzipped successfully";
// The terminal as the shell had it: the main screen, no mouse reports, the
// cursor shown, the keypad modes off.
const std::string RESTORED = "alternate=0 mouse=000 cursor=1 keypad=0 cursorkeys=0";
const char* const FILES[] = {"readme.txt", "docs/guide.txt", "data/table.bin"};
// The dialog's last corner: drawn last, it shows the dialog is whole.
const std::string BOTTOM = "┘";

bool Shows(const std::string& screen, const std::string& text) { return screen.find(text) != std::string::npos; }

std::vector<std::string> Rows(const std::string& screen) {
  std::istringstream lines(screen);
  std::vector<std::string> rows;
  for (std::string line; std::getline(lines, line);) rows.push_back(line);
  return rows;
}

}  // namespace

TEST_F(TmuxTest, UnzipFromTheKeyboard) {
  Start(Pack({}));
  // The prompt over its two rows, and the folder offered (selected, so that
  // typing replaces it).
  ASSERT_TRUE(WaitForAll({CAPTION, "To unzip all files in package to the", "specified folder press the Unzip button.",
                          dir / "temp", BOTTOM}));
  Type(out);
  ASSERT_TRUE(WaitFor(out));
  EXPECT_FALSE(Shows(screen, dir / "temp")) << screen;

  Keys({"Enter"});
  ASSERT_TRUE(WaitUntil([](const std::string& s) { return Count(s, RESULT) == 2; }, "the result box"));
  EXPECT_TRUE(Shows(screen, CAPTION)) << screen;
  EXPECT_TRUE(Shows(screen, "To unzip all files in package to the")) << screen;
  // The second is the status line: the dialog's last row, above its frame.
  std::vector<std::string> rows = Rows(screen);
  size_t status = rows.size();
  for (size_t i = 0; i < rows.size(); i++) {
    if (Shows(rows[i], RESULT)) status = i;
  }
  ASSERT_LT(status + 1, rows.size()) << screen;
  EXPECT_TRUE(Shows(rows[status + 1], "└───")) << screen;

  Keys({"Enter"});
  ASSERT_TRUE(WaitUntil([](const std::string& s) { return Count(s, RESULT) == 1; }, "the box gone"));
  EXPECT_TRUE(Shows(screen, CAPTION)) << screen;
  Keys({"Escape"});
  EXPECT_EQ(WaitForExit(), 0);
  for (const char* name : FILES) {
    ASSERT_TRUE(support::FileExists(out + "/" + name)) << name;
    EXPECT_EQ(support::ReadFile(out + "/" + name), support::ReadFile(input + "/" + name)) << name;
  }
  // The shell's screen is back, with the result below the wrapper's line.
  ASSERT_TRUE(WaitFor("wrapper: exit 0"));
  EXPECT_FALSE(Shows(screen, "Unzip To Folder")) << screen;
  EXPECT_LT(Find(screen, "wrapper: started").first, Find(screen, CAPTION + ": " + RESULT).first) << screen;
  EXPECT_EQ(Modes(), RESTORED);
  EXPECT_TRUE(LineSettingsKept());
}

// The hourglass shows during the run, and the status line is painted as the
// run goes, not only once it ends: the first file's name reaches the
// terminal at once. Changes that follow within a twentieth of a second wait
// for their turn (the later names here may never be drawn), and the line
// shows the run's result at its end.
TEST_F(TmuxTest, TheStatusLineFollowsTheRun) {
  const char* const names[] = {"abcdef", "ghijkl", "mnopqr"};
  std::string folder = dir / "named";
  for (const char* name : names) support::WriteFile(folder + "/" + name, support::TextLike(5000, 3));
  Start(Pack({}, folder));
  ASSERT_TRUE(WaitForAll({CAPTION, BOTTOM}));
  Type(out);
  ASSERT_TRUE(WaitFor(out));
  Keys({"Enter"});
  ASSERT_TRUE(WaitFor(RESULT));
  std::string output = Output();
  EXPECT_TRUE(Shows(output, "[Wait]"));
  EXPECT_TRUE(Shows(output, names[0]));
  Keys({"Enter", "Escape"});
  EXPECT_EQ(WaitForExit(), 0);
}

// During a run the bottom frame, below the status line, carries a gauge of
// the package read so far; it goes with the hourglass. The abort question
// holds the run still for the capture.
TEST_F(TmuxTest, AGaugeShowsThePackageReadSoFar) {
  support::WriteFile(input + "/data/big.bin", support::RandomBytes(4 << 20, 5));
  Start(Pack({"-0"}));
  ASSERT_TRUE(WaitForAll({CAPTION, BOTTOM}));
  Type(out);
  ASSERT_TRUE(WaitFor(out));
  Keys({"Enter", "x"});
  ASSERT_TRUE(WaitForAll({"Abort unzip operation?", "[Wait]"}));
  std::vector<std::string> rows = Rows(screen);
  const std::regex gauge(R"(\d+% \[[#-]{20}\] )");
  int row = -1;
  for (size_t i = 0; i < rows.size(); i++) {
    if (std::regex_search(rows[i], gauge)) row = static_cast<int>(i);
  }
  ASSERT_GE(row, 1) << screen;
  // On the dialog's last row: its frame, the status line just above.
  EXPECT_TRUE(Shows(rows[row], "└")) << screen;
  EXPECT_TRUE(Shows(rows[row], "┘")) << screen;
  EXPECT_TRUE(Shows(rows[row - 1], "Unzipping ")) << screen;
  Keys({"n"});
  ASSERT_TRUE(WaitUntil([](const std::string& s) { return Count(s, "4 file(s) unzipped successfully") == 2; },
                        "the result box"));
  EXPECT_FALSE(std::regex_search(screen, gauge)) << screen;
  Keys({"Enter", "Escape"});
  EXPECT_EQ(WaitForExit(), 0);
}

// A key typed while the run is busy: sent with Enter, it waits in the
// terminal until the run looks for input after its first write. The
// question's default is No; Tab moves to Yes, Esc says No.
TEST_F(TmuxTest, KeyDuringARunAsksToAbort) {
  struct Case {
    std::vector<std::string> answer;
    bool aborts;
  };
  const Case cases[] = {
      {{"y"}, true},
      {{"Tab", "Enter"}, true},
      {{"n"}, false},
      {{"Escape"}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.answer.front());
    support::TempDir fresh;
    out = fresh / "out";
    Start(Pack({}));
    ASSERT_TRUE(WaitForAll({CAPTION, BOTTOM}));
    Type(out);
    ASSERT_TRUE(WaitFor(out));
    Keys({"Enter", "x"});
    // Over the status line naming the file being unzipped, with the hourglass.
    ASSERT_TRUE(WaitForAll({"Abort unzip operation?", "Unzipping ", "[Wait]"}));
    Keys(c.answer);
    if (c.aborts) {
      EXPECT_EQ(WaitForExit(), 2);
      ASSERT_TRUE(WaitFor("wrapper: exit 2"));
      EXPECT_TRUE(Shows(screen, CAPTION + ": Unzip Aborted")) << screen;
      EXPECT_EQ(Modes(), RESTORED);
    } else {
      ASSERT_TRUE(WaitUntil([](const std::string& s) { return Count(s, RESULT) == 2; }, "the result box"));
      // The key asked the question and went no further.
      EXPECT_FALSE(Shows(screen, out + "x")) << screen;
      Keys({"Enter"});
      ASSERT_TRUE(WaitUntil([](const std::string& s) { return Count(s, RESULT) == 1; }, "the box gone"));
      Keys({"Escape"});
      EXPECT_EQ(WaitForExit(), 0);
    }
    int complete = 0;
    for (const char* name : FILES) {
      std::string path = out + "/" + name;
      complete += support::FileExists(path) && support::ReadFile(path) == support::ReadFile(input + "/" + name);
    }
    if (c.aborts) {
      EXPECT_LT(complete, 3);
    } else {
      EXPECT_EQ(complete, 3);
    }
  }
}

TEST_F(TmuxTest, TheThreeDLookRaisesButtonsAndBoxes) {
  // Plain: bracketed buttons. Raised: each of the five buttons on its
  // shadow, the folder field and the check box sunken.
  const std::string shadow = "▀▀▀▀▀▀▀▀▀▀▀▀";
  Start(Pack({}));
  ASSERT_TRUE(WaitForAll({CAPTION, "[   Close   ]", BOTTOM}));
  EXPECT_EQ(Count(screen, shadow), 0) << screen;
  Keys({"Escape"});
  ASSERT_EQ(WaitForExit(), 0);

  Start(Pack({"--3d"}));
  ASSERT_TRUE(WaitUntil([&](const std::string& s) { return Count(s, shadow) == 5 && Shows(s, BOTTOM); },
                        "five raised buttons"));
  EXPECT_FALSE(Shows(screen, "[   Close   ]")) << screen;
  EXPECT_TRUE(Shows(screen, "▐ ▌ Overwrite Files Without Prompting")) << screen;
  EXPECT_TRUE(Shows(screen, "▐" + dir / "temp")) << screen;
  // Its message boxes too: About (Alt+A) has a raised OK.
  Keys({"M-a"});
  ASSERT_TRUE(WaitUntil(
      [](const std::string& s) {
        std::vector<std::string> rows = Rows(s);
        int ok = Find(s, " OK ").first;
        return Shows(s, "Korvex Self-Extractor 1.0") && ok >= 0 && static_cast<size_t>(ok + 1) < rows.size() &&
               Shows(rows[static_cast<size_t>(ok + 1)], "▀▀▀▀▀▀▀▀▀");
      },
      "the About box with a raised OK"));
  Keys({"Enter"});
  ASSERT_TRUE(WaitForNo("Korvex Self-Extractor 1.0"));
  Keys({"Escape"});
  EXPECT_EQ(WaitForExit(), 0);
}

TEST_F(TmuxTest, TheTerminalIsRestoredOnEveryWayOut) {
  struct Case {
    const char* what;
    std::function<void()> act;
    int code;
  };
  const Case cases[] = {
      {"Escape", [&] { Keys({"Escape"}); }, 0},
      {"Ctrl+C", [&] { Keys({"C-c"}); }, 128 + SIGINT},
      {"SIGTERM", [&] { kill(PackagePid(), SIGTERM); }, 128 + SIGTERM},
      {"SIGHUP", [&] { kill(PackagePid(), SIGHUP); }, 128 + SIGHUP},
      {"SIGSEGV", [&] { kill(PackagePid(), SIGSEGV); }, 128 + SIGSEGV},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Start(Pack({}));
    ASSERT_TRUE(WaitForAll({CAPTION, BOTTOM}));
    c.act();
    EXPECT_EQ(WaitForExit(), c.code);
    ASSERT_TRUE(WaitFor("wrapper: exit"));
    EXPECT_FALSE(Shows(screen, CAPTION)) << screen;
    EXPECT_TRUE(Shows(screen, "wrapper: started")) << screen;
    EXPECT_EQ(Modes(), RESTORED);
    EXPECT_TRUE(LineSettingsKept());
  }
}

// A package whose self-check finds it damaged, once the terminal is taken:
// the terminal is given back without curses, the message is the one line
// left on the shell, and the package ends with exit status 1.
TEST_F(TmuxTest, ADamagedPackageGivesTheTerminalBackWithItsMessage) {
  std::string bytes = support::ReadFile(Pack({}));
  // The last byte of the settings block, the end of the checked region.
  size_t config = bytes.find(std::string("QRT\x01sfx\x02", 8));
  ASSERT_NE(config, std::string::npos);
  uint32_t archive = 0;
  for (int i = 3; i >= 0; i--) archive = archive << 8 | static_cast<unsigned char>(bytes[config + 12 + i]);
  bytes[archive - 1] = static_cast<char>(bytes[archive - 1] ^ 0x10);
  support::WriteFile(dir / "damaged", bytes);
  std::filesystem::permissions(dir / "damaged", std::filesystem::perms::owner_all);
  Start(dir / "damaged");
  EXPECT_EQ(WaitForExit(), 1);
  ASSERT_TRUE(WaitFor("wrapper: exit 1"));
  EXPECT_TRUE(Shows(screen, "Korvex Self-Extractor: Korvex Self-Extractor header corrupt.  Possible cause:  bad disk"))
      << screen;
  EXPECT_LT(Find(screen, "wrapper: started").first, Find(screen, "header corrupt").first) << screen;
  EXPECT_EQ(Modes(), RESTORED);
  EXPECT_TRUE(LineSettingsKept());
}

// A package started with SIGHUP ignored (nohup) outlives its terminal's
// hangup; it must then end, not wait for ever on input that cannot come.
TEST_F(TmuxTest, APackageWhoseTerminalHasGoneEnds) {
  Start(Pack({}), 100, 30, true);
  ASSERT_TRUE(WaitForAll({CAPTION, BOTTOM}));
  int pid = PackagePid();
  ASSERT_GT(pid, 0);
  CloseTerminal();
  EXPECT_TRUE(WaitForPackageGone(pid));
}

TEST_F(TmuxTest, ClicksTickTheBoxAndClose) {
  Start(Pack({}));
  ASSERT_TRUE(WaitForAll({"[ ] Overwrite", "Close", BOTTOM}));
  auto [boxRow, boxCol] = Find(screen, "[ ] Overwrite");
  ASSERT_GE(boxRow, 0) << screen;
  // On its label, not the box: the whole control takes the click.
  Click(boxCol + 8, boxRow);
  ASSERT_TRUE(WaitFor("[X] Overwrite"));
  // A press on Close that is let go elsewhere does not close.
  auto [closeRow, closeCol] = Find(screen, "Close");
  ASSERT_GE(closeRow, 0) << screen;
  Type("\033[<0;" + std::to_string(closeCol + 1) + ";" + std::to_string(closeRow + 1) + "M");
  Type("\033[<0;" + std::to_string(closeCol + 1) + ";" + std::to_string(closeRow + 3) + "m");
  Click(boxCol + 8, boxRow);
  ASSERT_TRUE(WaitFor("[ ] Overwrite"));
  Click(closeCol + 1, closeRow);
  EXPECT_EQ(WaitForExit(), 0);
}

// Terminal types other than xterm's: each description's keys, colours (or
// none) and mouse reports. tmux's and screen's descriptions ask for the
// older mouse report (CSI M and three bytes, counted from 33); vt100 has no
// mouse and no colours, and the box is ticked from the keyboard.
TEST_F(TmuxTest, EachTerminalTypeShowsTheDialogAndTakesItsInput) {
  struct Case {
    const char* type;
    bool mouse;
  };
  for (const Case& c : {Case{"tmux-256color", true}, Case{"screen", true}, Case{"vt100", false}}) {
    SCOPED_TRACE(c.type);
    term = c.type;
    Start(Pack({}));
    ASSERT_TRUE(WaitForAll({"[ ] Overwrite", "Close", BOTTOM}));
    auto [boxRow, boxCol] = Find(screen, "[ ] Overwrite");
    ASSERT_GE(boxRow, 0) << screen;
    if (c.mouse) {
      std::string at = {static_cast<char>(33 + boxCol + 8), static_cast<char>(33 + boxRow)};
      Type("\033[M " + at);
      Type("\033[M#" + at);
    } else {
      Keys({"M-o"});
    }
    ASSERT_TRUE(WaitFor("[X] Overwrite"));
    Keys({"Escape"});
    EXPECT_EQ(WaitForExit(), 0);
    EXPECT_EQ(Modes(), RESTORED);
  }
}

TEST_F(TmuxTest, AResizedTerminalGetsTheDialogCentred) {
  // The dialog's bottom frame: as far from the left as from the right, and
  // as far below the caption from the bottom as the caption from the top.
  auto centred = [](int width, int height) {
    return [=](const std::string& s) {
      auto [captionRow, ignored] = Find(s, CAPTION);
      auto [bottomRow, bottomCol] = Find(s, "└");
      int lineWidth = Find(s, "┘").second - bottomCol + 1;
      if (captionRow < 0 || bottomRow < 0) return false;
      return std::abs(bottomCol - (width - bottomCol - lineWidth)) <= 1 &&
             std::abs(captionRow - (height - 1 - bottomRow)) <= 1;
    };
  };
  Start(Pack({}), 100, 30);
  ASSERT_TRUE(WaitUntil(centred(100, 30), "the dialog centred on 100 x 30"));
  Resize(72, 20);
  ASSERT_TRUE(WaitUntil(centred(72, 20), "the dialog centred on 72 x 20"));
  Keys({"Escape"});
  EXPECT_EQ(WaitForExit(), 0);
}

// The after-unzip command gets the terminal once the dialog is gone: its
// output shows, it can ask, and the package ends with its status.
TEST_F(TmuxTest, TheAfterUnzipCommandTakesOverTheTerminal) {
  support::WriteFile(input + "/setup.sh",
                     "#!/bin/sh\necho \"setup: installing\"\nprintf 'Name? '\nread name\necho \"hello $name\"\nexit 5\n");
  Start(Pack({"--run", "setup.sh"}));
  ASSERT_TRUE(WaitForAll({CAPTION, BOTTOM}));
  Type(out);
  ASSERT_TRUE(WaitFor(out));
  Keys({"Enter"});
  ASSERT_TRUE(WaitUntil([](const std::string& s) { return Count(s, "4 file(s) unzipped successfully") == 2; }, "the result box"));
  Keys({"Enter"});
  ASSERT_TRUE(WaitFor("Name?"));
  EXPECT_FALSE(Shows(screen, BOTTOM)) << screen;
  EXPECT_TRUE(Shows(screen, "setup: installing")) << screen;
  Type("Ada");
  Keys({"Enter"});
  EXPECT_EQ(WaitForExit(), 5);
  ASSERT_TRUE(WaitFor("hello Ada"));
  EXPECT_EQ(Modes(), RESTORED);
}

// Names in several languages, a folder typed as "~/..." in Chinese under a
// home folder named in Chinese: the field takes the characters and the
// files land byte for byte.
TEST_F(TmuxTest, AFolderTypedInChineseUnderTheHomeFolder) {
  const std::vector<std::string> names = {"fran\xC3\xA7" "ais/\xC3\xA9t\xC3\xA9.txt", "\xE4\xB8\xAD\xE6\x96\x87/\xE6\x96\x87\xE4\xBB\xB6.txt",
                                          "\xE6\x97\xA5\xE6\x9C\xAC/\xE3\x83\x95\xE3\x82\xA1.txt", "\xF0\x9F\x98\x80.txt"};
  std::string tree = dir / "tree";
  for (const std::string& name : names) support::WriteFile(tree + "/" + name, "content of " + name);
  home = dir / "\xE4\xB8\xBB\xE7\x9B\xAE\xE5\xBD\x95";  // 主目录
  support::MakeDirs(home);
  Start(Pack({}, tree));
  ASSERT_TRUE(WaitForAll({CAPTION, BOTTOM}));
  std::string typed = "~/\xE8\xA7\xA3\xE5\x8E\x8B x";  // ~/解压 x
  Type(typed + "\xE4\xB8\xAD");
  // Backspace takes the 中 whole; the field shows the rest.
  ASSERT_TRUE(WaitFor(typed + "\xE4\xB8\xAD"));
  Keys({"BSpace"});
  ASSERT_TRUE(WaitUntil([&](const std::string& s) { return Shows(s, typed) && !Shows(s, typed + "\xE4\xB8\xAD"); },
                        "the field after Backspace"));
  Keys({"Enter"});
  ASSERT_TRUE(WaitUntil([](const std::string& s) { return Count(s, "4 file(s) unzipped successfully") == 2; },
                        "the result box"));
  Keys({"Enter", "Escape"});
  EXPECT_EQ(WaitForExit(), 0);
  for (const std::string& name : names) {
    std::string path = home + "/\xE8\xA7\xA3\xE5\x8E\x8B x/" + name;
    ASSERT_TRUE(support::FileExists(path)) << name;
    EXPECT_EQ(support::ReadFile(path), "content of " + name);
  }
}

// A TERM this machine has no description of (xterm-kitty over SSH) is not
// refused: the built-in xterm description stands in.
TEST_F(TmuxTest, AnUnknownTermFallsBackToAKnownOne) {
  term = "xterm-kitty-unknown-here";
  Start(Pack({}));
  ASSERT_TRUE(WaitForAll({CAPTION, BOTTOM}));
  Keys({"Escape"});
  EXPECT_EQ(WaitForExit(), 0);
  EXPECT_EQ(Modes(), RESTORED);
}

// Too small for the dialog: one line asks for room, keys wait, and the
// dialog comes back whole when the terminal grows.
TEST_F(TmuxTest, ATooSmallTerminalAsksToBeEnlarged) {
  Start(Pack({}), 40, 12);
  // Whole on one line of the 40 columns, its bracket included.
  ASSERT_TRUE(WaitFor("Enlarge terminal to 59x16 (now 40x12)"));
  EXPECT_FALSE(Shows(screen, "Unzip")) << screen;
  EXPECT_EQ(Count(screen, "Enlarge"), 1) << screen;
  // Escape would close the dialog; while it cannot be seen, it does not.
  // The resize after it shows once the Escape has been read.
  Keys({"Escape"});
  Resize(41, 12);
  ASSERT_TRUE(WaitFor("(now 41x12)"));
  Resize(100, 30);
  ASSERT_TRUE(WaitForAll({CAPTION, BOTTOM}));
  Keys({"Escape"});
  EXPECT_EQ(WaitForExit(), 0);
}

// A package whose file name holds control characters (an OSC that would set
// the terminal's title, a BEL): the dialog and the line left on the shell
// show them escaped, and none reaches the terminal as it is.
TEST_F(TmuxTest, ControlCharactersOfThePackageNameReachTheTerminalEscaped) {
  std::string hostile = dir / "p\x1b]0;pwned\x07.sfx";
  std::filesystem::copy_file(Pack({}), hostile);
  std::filesystem::permissions(hostile, std::filesystem::perms::owner_all);
  // Started by a script that makes the name itself: tmux's command line
  // would not carry the control characters.
  support::WriteFile(dir / "launch", "#!/bin/sh\nexec \"$(printf '%s/p\\033]0;pwned\\007.sfx' \"$(dirname \"$0\")\")\"\n");
  std::filesystem::permissions(dir / "launch", std::filesystem::perms::owner_all);
  Start(dir / "launch");
  const std::string shown = "p\\x1b]0;pwned\\x07.sfx";
  ASSERT_TRUE(WaitForAll({"Korvex Self-Extractor [" + shown + "]", BOTTOM}));
  Type(out);
  Keys({"Enter"});
  ASSERT_TRUE(WaitUntil([](const std::string& s) { return Count(s, RESULT) == 2; }, "the result box"));
  Keys({"Enter"});
  ASSERT_TRUE(WaitUntil([](const std::string& s) { return Count(s, RESULT) == 1; }, "the box gone"));
  Keys({"Escape"});
  EXPECT_EQ(WaitForExit(), 0);
  ASSERT_TRUE(WaitFor("Korvex Self-Extractor [" + shown + "]: " + RESULT));
  EXPECT_EQ(Output().find("\x1b]0;pwned"), std::string::npos);
  EXPECT_EQ(Output().find("pwned\x07"), std::string::npos);
}
