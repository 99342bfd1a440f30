// Every text of the terminal dialog shows whole: the prompt wraps and grows
// the dialog for a package name of any length, a title too long for its bar
// and a file name too long for the status line are shortened in the middle
// (their brackets and ends kept), and the gauge starts at 0.
#include <filesystem>
#include <regex>
#include <sstream>

#include "tests/terminal/tmux_fixture.h"

namespace {

const std::string TITLE = "Korvex Self-Extractor [";
const std::string BOTTOM = "┘";
const std::string ELLIPSIS = "…";

std::vector<std::string> Rows(const std::string& screen) {
  std::istringstream lines(screen);
  std::vector<std::string> rows;
  for (std::string line; std::getline(lines, line);) rows.push_back(line);
  return rows;
}

// The characters of a row from column col, count of them (each one cell
// here), without blanks: the screen's rows hold box lines and UTF-8.
std::string Columns(const std::string& row, int col, int count) {
  std::string out;
  int at = 0;
  for (size_t i = 0; i < row.size();) {
    size_t length = 1;
    unsigned char c = static_cast<unsigned char>(row[i]);
    if (c >= 0xF0) length = 4;
    else if (c >= 0xE0) length = 3;
    else if (c >= 0xC0) length = 2;
    if (at >= col && at < col + count && row[i] != ' ') out += row.substr(i, length);
    i += length;
    at++;
  }
  return out;
}

std::string WithoutBlanks(std::string text) {
  std::erase(text, ' ');
  return text;
}

}  // namespace

// The prompt in its 41 columns, from its first row down to the
// folder's label, read back whole; the title whole where it fits its bar,
// else the name shortened in its middle inside the brackets.
TEST_F(TmuxTest, PackageNamesOfAnyLengthShowWhole) {
  const std::string names[] = {
      "setup",
      "my-application-installer-2.4.1",
      "my-application-installer-with-all-optional-components-2.4.1-linux-x86_64-gtk.run",
  };
  ASSERT_EQ(names[0].size(), 5u);
  ASSERT_EQ(names[1].size(), 30u);
  ASSERT_EQ(names[2].size(), 80u);
  std::string package = Pack({});
  for (const std::string& name : names) {
    SCOPED_TRACE(name);
    std::filesystem::copy_file(package, dir / name, std::filesystem::copy_options::overwrite_existing);
    std::filesystem::permissions(dir / name, std::filesystem::perms::owner_all);
    Start(dir / name);
    ASSERT_TRUE(WaitForAll({TITLE, "Unzip To Folder", BOTTOM}));
    std::vector<std::string> rows = Rows(screen);
    auto [top, col] = Find(screen, "To unzip all files in");
    auto [label, labelCol] = Find(screen, "Unzip To Folder");
    ASSERT_GE(top, 0) << screen;
    std::string prompt;
    for (int row = top; row < label; row++) prompt += Columns(rows[row], col, 41);
    EXPECT_EQ(prompt, WithoutBlanks("To unzip all files in " + name + " to the specified folder press the Unzip button."))
        << screen;

    auto [captionRow, captionCol] = Find(screen, TITLE);
    const std::string& caption = rows[captionRow];
    if (name.size() <= 30) {
      EXPECT_NE(caption.find(TITLE + name + "]"), std::string::npos) << screen;
    } else {
      // "Korvex Self-Extractor [my-appl…gtk.run]": its start, its end and
      // both brackets.
      size_t start = caption.find(TITLE + name.substr(0, 5));
      size_t mark = caption.find(ELLIPSIS, start);
      EXPECT_NE(start, std::string::npos) << screen;
      EXPECT_NE(mark, std::string::npos) << screen;
      EXPECT_NE(caption.find("gtk.run]", mark), std::string::npos) << screen;
    }
    if (name.size() < 80) {
      Keys({"Escape"});
      EXPECT_EQ(WaitForExit(), 0);
      continue;
    }
    // The grown dialog works as ever: unzip, its result on the status line.
    Type(out);
    ASSERT_TRUE(WaitFor(out));
    Keys({"Enter"});
    ASSERT_TRUE(WaitUntil([](const std::string& s) { return Count(s, "3 file(s) unzipped successfully") == 2; },
                          "the result box"));
    Keys({"Enter", "Escape"});
    EXPECT_EQ(WaitForExit(), 0);
    // The line left on the shell keeps the whole name (the terminal wraps it).
    const std::string line = TITLE + name + "]: 3 file(s) unzipped successfully";
    ASSERT_TRUE(WaitUntil([&](std::string s) { return std::erase(s, '\n'), s.find(line) != std::string::npos; }, line));
  }
}

// The gauge's first frame, at the first entry's overwrite question: 0, as
// nothing of the archive is done yet (the package's file stood at its end
// record then, which the gauge once showed as 99%).
TEST_F(TmuxTest, TheGaugeStartsAtZeroAtTheFirstEntry) {
  std::string folder = dir / "two";
  support::WriteFile(folder + "/first.bin", support::RandomBytes(200000, 4));
  support::WriteFile(folder + "/second.bin", support::RandomBytes(200000, 5));
  support::WriteFile(out + "/first.bin", "old");
  support::WriteFile(out + "/second.bin", "old");
  Start(Pack({"-0"}, folder));
  ASSERT_TRUE(WaitForAll({TITLE, BOTTOM}));
  Type(out);
  ASSERT_TRUE(WaitFor(out));
  Keys({"Enter"});
  ASSERT_TRUE(WaitForAll({"Overwrite file?", "[Wait]"}));
  EXPECT_NE(screen.find("  0% [--------------------] "), std::string::npos) << screen;
  // The second question comes with the first entry done: half the archive,
  // less its central directory.
  Keys({"y"});
  ASSERT_TRUE(WaitFor("second.bin"));
  std::smatch gauge;
  ASSERT_TRUE(std::regex_search(screen, gauge, std::regex(R"( (\d+)% \[(#*)-*\] )"))) << screen;
  EXPECT_EQ(gauge[1], "49") << screen;
  EXPECT_EQ(gauge[2].length(), 9) << screen;
  Keys({"y"});
  ASSERT_TRUE(WaitUntil([](const std::string& s) { return Count(s, "2 file(s) unzipped successfully") == 2; },
                        "the result box"));
  Keys({"Enter", "Escape"});
  EXPECT_EQ(WaitForExit(), 0);
}

// A file name longer than the status line: "Unzipping " and both ends of the
// name stay, its middle gives way ("Unzipping and-a-file-with…inside-it.bin"). The abort question holds the run still.
TEST_F(TmuxTest, AFileNameLongerThanTheStatusLineIsShortenedInTheMiddle) {
  const std::string name = "a-folder-with-a-long-name/and-a-file-with-an-even-longer-name-inside-it.bin";
  std::string folder = dir / "long";
  support::WriteFile(folder + "/" + name, support::RandomBytes(4 << 20, 6));
  Start(Pack({"-0"}, folder));
  ASSERT_TRUE(WaitForAll({TITLE, BOTTOM}));
  Type(out);
  ASSERT_TRUE(WaitFor(out));
  Keys({"Enter", "x"});
  ASSERT_TRUE(WaitForAll({"Abort unzip operation?", "[Wait]", "Unzipping "}));
  std::vector<std::string> rows = Rows(screen);
  const std::string& status = rows[Find(screen, "Unzipping ").first];
  // The status line names the file without its folders.
  size_t start = status.find("Unzipping and-a-file-with");
  size_t mark = status.find(ELLIPSIS, start);
  EXPECT_NE(start, std::string::npos) << screen;
  EXPECT_NE(mark, std::string::npos) << screen;
  EXPECT_NE(status.find("inside-it.bin", mark), std::string::npos) << screen;
  Keys({"n"});
  ASSERT_TRUE(WaitUntil([](const std::string& s) { return Count(s, "1 file(s) unzipped successfully") == 2; },
                        "the result box"));
  Keys({"Enter", "Escape"});
  EXPECT_EQ(WaitForExit(), 0);
}

// The box of a command that cannot start gives the platform's number; once
// the terminal is the shell's again, a line says what it means.
TEST_F(TmuxTest, TheReasonIsNamedOnceTheTerminalIsBack) {
  Start(Pack({"--run", "no-such-program x"}));
  ASSERT_TRUE(WaitForAll({TITLE, BOTTOM}));
  Type(out);
  ASSERT_TRUE(WaitFor(out));
  Keys({"Enter"});
  ASSERT_TRUE(WaitUntil([](const std::string& s) { return Count(s, "3 file(s) unzipped successfully") == 2; },
                        "the result box"));
  Keys({"Enter"});
  ASSERT_TRUE(WaitFor("Error 2 running command no-such-program x"));
  EXPECT_EQ(screen.find("could not start"), std::string::npos) << screen;
  Keys({"Enter"});
  EXPECT_EQ(WaitForExit(), 1);
  ASSERT_TRUE(WaitFor("wrapper: exit 1"));
  EXPECT_NE(screen.find("Korvex Self-Extractor: no-such-program x could not start: no such file"), std::string::npos)
      << screen;
}
