// The main dialog in character cells: where the terminal front-end draws its
// controls, wherever the dialog sits, and that a click on any cell drawn for
// a control reaches that control through the desktop's own hit test. And the
// wrapping of texts into lines.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/posix/desktop/terminal.h"
#include "platform/test_hooks.h"
#include "tests/desktop/real_template.h"

namespace {

using desktop::FindWindow;
using desktop::Window;
using desktop::WindowKind;
using desktop::terminal::Cells;
using desktop::terminal::ClientCells;
using desktop::terminal::Hit;
using desktop::terminal::HitTest;
using desktop::terminal::WindowCells;

constexpr int PROMPT = 101;

BOOL QuietProc(HWND, UINT, WPARAM, LPARAM) { return FALSE; }

bool Overlap(const Cells& a, const Cells& b) {
  return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

bool Inside(const Cells& inner, const Cells& outer) {
  return inner.left >= outer.left && inner.right <= outer.right && inner.top >= outer.top &&
         inner.bottom <= outer.bottom;
}

class TerminalLayoutTest : public ::testing::Test {
 protected:
  void SetUp() override {
    platform_test::UseTestDesktop();
    dialog = CreateDialogIndirect(nullptr, RealTemplate().data(), nullptr, QuietProc);
    ASSERT_NE(dialog, nullptr);
  }

  std::vector<const Window*> Controls() {
    std::vector<const Window*> controls;
    for (HWND h : FindWindow(dialog)->children) controls.push_back(FindWindow(h));
    return controls;
  }

  void MoveTo(int x, int y) { SetWindowPos(dialog, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER); }

  HWND dialog = nullptr;
};

TEST_F(TerminalLayoutTest, ControlsFitWhereverTheDialogSits) {
  std::vector<Cells> first;
  // Every phase of the origin against the cells (8 x 16 pixels), on the
  // screen and partly off it.
  for (int x = -9; x <= 9; x++) {
    for (int y = -17; y <= 17; y++) {
      SCOPED_TRACE(std::to_string(x) + "," + std::to_string(y));
      MoveTo(x + 160, y + 112);
      Cells client = ClientCells(FindWindow(dialog));
      std::vector<Cells> placed;
      for (const Window* c : Controls()) {
        Cells cells = WindowCells(c);
        EXPECT_TRUE(Inside(cells, client)) << c->id;
        EXPECT_EQ(cells.Height(), c->id == PROMPT ? 2 : 1) << c->id;
        placed.push_back({cells.left - client.left, cells.top - client.top, cells.right - client.left,
                          cells.bottom - client.top});
        for (const Window* other : Controls()) {
          if (other == c) continue;
          EXPECT_FALSE(Overlap(cells, WindowCells(other))) << c->id << " and " << other->id;
          // A raised push button's shadow runs below it.
          if (desktop::IsPushButton(c)) {
            Cells shadow = {cells.left + 1, cells.bottom, cells.right, cells.bottom + 1};
            EXPECT_TRUE(Inside(shadow, client)) << c->id;
            EXPECT_FALSE(Overlap(shadow, WindowCells(other))) << c->id << "'s shadow and " << other->id;
          }
        }
      }
      if (first.empty()) first = placed;
      for (size_t i = 0; i < placed.size(); i++) {
        EXPECT_TRUE(placed[i].left == first[i].left && placed[i].top == first[i].top &&
                    placed[i].right == first[i].right && placed[i].bottom == first[i].bottom)
            << "control " << i << " moved within the dialog";
      }
      if (::testing::Test::HasFailure()) return;
    }
  }
}

// A prompt longer than its two rows (a long package name) grows to show
// every line: the dialog grows by as many rows, the controls below the
// prompt move down with it, the buttons beside it stay, and nothing
// overlaps or leaves the dialog.
TEST_F(TerminalLayoutTest, ALongPromptGrowsTheDialogAndMovesWhatIsBelow) {
  const Window* d = FindWindow(dialog);
  auto offsets = [&] {
    std::vector<int> tops;
    Cells client = ClientCells(d);
    for (const Window* c : Controls()) tops.push_back(WindowCells(c).top - client.top);
    return tops;
  };
  MoveTo(160, 112);
  int height = WindowCells(d).Height();
  std::vector<int> before = offsets();
  const std::string text = "To unzip all files in " + std::string(80, 'n') + " to the specified folder press the Unzip button.";
  SetDlgItemText(dialog, PROMPT, text.c_str());
  const Window* prompt = FindWindow(GetDlgItem(dialog, PROMPT));
  int lines = static_cast<int>(desktop::terminal::WrapText(text, WindowCells(prompt).Width()).size());
  ASSERT_GT(lines, 2);
  EXPECT_EQ(WindowCells(prompt).Height(), lines);
  EXPECT_EQ(WindowCells(d).Height(), height + lines - 2);
  std::vector<int> after = offsets();
  Cells client = ClientCells(d);
  std::vector<const Window*> controls = Controls();
  for (size_t i = 0; i < controls.size(); i++) {
    const Window* c = controls[i];
    bool besidePrompt = c->rect.left >= prompt->rect.right;
    EXPECT_EQ(after[i] - before[i], c == prompt || besidePrompt ? 0 : lines - 2) << c->id;
    EXPECT_TRUE(Inside(WindowCells(c), client)) << c->id;
    for (const Window* other : controls) {
      if (other == c) continue;
      EXPECT_FALSE(Overlap(WindowCells(c), WindowCells(other))) << c->id << " and " << other->id;
    }
  }
  // The status line is still the client area's last row.
  EXPECT_EQ(WindowCells(FindWindow(GetDlgItem(dialog, 109))).bottom, client.bottom);
}

TEST_F(TerminalLayoutTest, EveryCellReachesTheWindowDrawnThere) {
  // The dialog as drawn for a short prompt and for one that grows it.
  for (const char* prompt : {"", "To unzip all files in a-package-name-so-long-that-the-prompt-takes-four-rows to the "
                                 "specified folder press the Unzip button."}) {
  SetDlgItemText(dialog, PROMPT, prompt);
  for (int x : {160, 163, 165, 167}) {
    for (int y : {110, 114, 118, 125}) {
      SCOPED_TRACE(std::to_string(x) + "," + std::to_string(y));
      MoveTo(x, y);
      const Window* d = FindWindow(dialog);
      Cells window = WindowCells(d);
      Cells client = ClientCells(d);
      for (int row = window.top - 1; row <= window.bottom; row++) {
        for (int col = window.left - 1; col <= window.right; col++) {
          Hit hit = HitTest(col, row);
          if (!window.Contains(col, row)) {
            EXPECT_EQ(hit.window, nullptr) << col << "," << row;
            continue;
          }
          if (!client.Contains(col, row)) {
            EXPECT_EQ(hit.window, dialog);
            EXPECT_EQ(hit.area, row == window.top ? HTCAPTION : HTBORDER) << col << "," << row;
            continue;
          }
          // The control drawn on the cell, if it takes clicks; else the dialog.
          HWND drawn = dialog;
          for (const Window* c : Controls()) {
            if (c->kind != WindowKind::Static && WindowCells(c).Contains(col, row)) drawn = c->handle;
          }
          ASSERT_EQ(hit.window, drawn) << col << "," << row;
          EXPECT_EQ(hit.area, HTCLIENT);
          // A blank cell goes to the dialog as it is; a control's cell goes
          // as a point that the desktop finds in that control.
          if (drawn == dialog) continue;
          POINT local;
          EXPECT_EQ(desktop::WindowFromPoint(hit.screen, &local), drawn) << col << "," << row;
          EXPECT_TRUE(local.x == hit.client.x && local.y == hit.client.y) << col << "," << row;
        }
      }
    }
  }
  }
}

TEST_F(TerminalLayoutTest, AReleaseOffTheButtonLiesOutsideIt) {
  const Window* close = FindWindow(GetDlgItem(dialog, IDCANCEL));
  Cells cells = WindowCells(close);
  LONG width = close->rect.right - close->rect.left;
  LONG height = close->rect.bottom - close->rect.top;
  struct Case {
    int col, row;
    bool inside;
  };
  const Case cases[] = {
      {cells.left, cells.top, true},       {cells.right - 1, cells.top, true}, {cells.left - 1, cells.top, false},
      {cells.right, cells.top, false},     {cells.left, cells.top - 1, false}, {cells.left, cells.bottom, false},
  };
  for (const Case& c : cases) {
    POINT p = desktop::terminal::ClientPointOf(close, c.col, c.row);
    EXPECT_EQ(p.x >= 0 && p.y >= 0 && p.x < width && p.y < height, c.inside) << c.col << "," << c.row;
  }
}

TEST(TerminalWrapTest, LinesBreakBetweenWords) {
  struct Case {
    std::string text;
    int width;
    std::vector<std::string> lines;
  };
  const Case cases[] = {
      {"To unzip all files in package to the specified folder press the Unzip button.", 40,
       {"To unzip all files in package to the", "specified folder press the Unzip button."}},
      {"exactly four", 12, {"exactly four"}},
      {"a\n\nb", 5, {"a", "", "b"}},
      {"abcdefghij", 4, {"abcd", "efgh", "ij"}},
      {"one two   ", 3, {"one", "two"}},
      {"word   next", 5, {"word", "next"}},
      {"", 10, {""}},
      // Widths in cells: 中 and 😀 take two, é one; a character is never cut.
      {"\xE4\xB8\xAD\xE6\x96\x87\xE4\xB8\xAD", 5, {"\xE4\xB8\xAD\xE6\x96\x87", "\xE4\xB8\xAD"}},
      {"caf\xC3\xA9 \xF0\x9F\x98\x80\xF0\x9F\x98\x80", 6, {"caf\xC3\xA9", "\xF0\x9F\x98\x80\xF0\x9F\x98\x80"}},
      {"\xE4\xB8\xAD", 1, {"\xE4\xB8\xAD"}},
  };
  for (const Case& c : cases) {
    std::vector<std::string> lines;
    for (auto [start, length] : desktop::terminal::WrapText(c.text, c.width)) lines.push_back(c.text.substr(start, length));
    EXPECT_EQ(lines, c.lines) << "\"" << c.text << "\" in " << c.width;
  }
}

// What does not fit is shortened in the middle of the part named (a file
// name), what stands before and after it kept; too little room for that,
// the middle of the whole text goes. No character is cut; a text that fits
// is left alone. (Without the terminal's locale the ellipsis is "...".)
TEST(TerminalShortenTest, TheMiddleOfTheNamedPartGivesWay) {
  struct Case {
    std::string text;
    size_t head, tail;
    int width;
    std::string shown;
  };
  const std::string title = "Korvex Self-Extractor [";
  const Case cases[] = {
      {"Unzipping short.txt", 10, 0, 40, "Unzipping short.txt"},
      {"Unzipping docs/a-rather-long-file-name.txt", 10, 0, 30, "Unzipping docs/a-ra...name.txt"},
      {title + "my-application-installer-2.4.1.run]", title.size(), 1, 40,
       title + "my-appl....1.run]"},
      // The title alone leaves no room: the whole text is shortened.
      {title + "my-application-installer-2.4.1.run]", title.size(), 1, 20, "Korvex Se...4.1.run]"},
      {"abcdefghij", 0, 0, 3, "abc"},
      {"abcdefghij", 0, 0, 0, ""},
      // 中 takes two cells and is never cut.
      {"Unzipping \xE4\xB8\xAD\xE4\xB8\xAD\xE4\xB8\xAD\xE4\xB8\xAD", 10, 0, 16, "Unzipping \xE4\xB8\xAD..."},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(desktop::terminal::ShortenMiddle(c.text, c.head, c.tail, c.width), c.shown)
        << "\"" << c.text << "\" in " << c.width;
  }
}

}  // namespace
