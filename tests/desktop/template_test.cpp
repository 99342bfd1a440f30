// The dialog template reader, against the real template and against shapes
// only a hand-made one has; and the geometry of the dialog built from it.
#include "platform/common/desktop/dialog_template.h"

#include "tests/desktop/desktop_fixture.h"

using desktop::DialogTemplate;
using desktop::ParseDialogTemplate;

TEST(DialogTemplate, TheRealTemplate) {
  DialogTemplate t;
  ASSERT_TRUE(ParseDialogTemplate(RealTemplate().data(), &t));
  EXPECT_EQ(t.style, 0x90C800C4u);
  EXPECT_EQ(t.x, 94);
  EXPECT_EQ(t.y, 23);
  EXPECT_EQ(t.cx, 230);
  EXPECT_EQ(t.cy, 114);
  EXPECT_EQ(t.menu, "");
  EXPECT_EQ(t.className, "");
  EXPECT_EQ(t.caption, "");
  EXPECT_EQ(t.pointSize, 8);
  EXPECT_EQ(t.font, "MS Sans Serif");
  struct Expected {
    int id;
    const char* className;
    DWORD style;
    int x, y, cx, cy;
    const char* text;
  };
  const Expected items[] = {
      {101, "STATIC", 0x50020080, 6, 6, 162, 19, ""},
      {105, "STATIC", 0x50020000, 6, 27, 74, 8, "Unzip To &Folder: "},
      {106, "EDIT", 0x50810080, 6, 39, 162, 12, ""},
      {102, "BUTTON", 0x50010003, 6, 56, 161, 10, "&Overwrite Files Without Prompting"},
      {111, "BUTTON", 0x50010003, 6, 70, 166, 10, ""},
      {1, "BUTTON", 0x50010001, 174, 6, 50, 14, "&Unzip"},
      {113, "BUTTON", 0x50010000, 174, 24, 50, 14, "Run &Korvex"},
      {2, "BUTTON", 0x50010000, 174, 42, 50, 14, "&Close"},
      {104, "BUTTON", 0x50010000, 174, 78, 50, 14, "&Help"},
      {112, "BUTTON", 0x50010000, 174, 60, 50, 14, "&About"},
      {103, "STATIC", 0x50020080, 17, 82, 153, 8, ""},
      {109, "STATIC", 0x50020081, 0, 101, 230, 8, ""},
  };
  ASSERT_EQ(t.items.size(), std::size(items));
  for (size_t i = 0; i < t.items.size(); i++) {
    SCOPED_TRACE(items[i].id);
    const desktop::DialogItem& got = t.items[i];
    EXPECT_EQ(got.id, items[i].id);
    EXPECT_EQ(got.className, items[i].className);
    EXPECT_EQ(got.style, items[i].style);
    EXPECT_EQ(got.x, items[i].x);
    EXPECT_EQ(got.y, items[i].y);
    EXPECT_EQ(got.cx, items[i].cx);
    EXPECT_EQ(got.cy, items[i].cy);
    EXPECT_EQ(got.text, items[i].text);
  }
}

TEST(DialogTemplate, NamedClassesOrdinalsAndCreationData) {
  // No DS_SETFONT: no font follows the caption. The menu is an ordinal, the
  // first control's class a name, its text an ordinal, and creation data
  // follows it; the second control must still be read right.
  std::string b;
  auto word = [&b](int v) {
    b += static_cast<char>(v & 0xFF);
    b += static_cast<char>(v >> 8);
  };
  b += std::string("\x00\x00\xC8\x90", 4);
  b += '\x02';
  for (int v : {10, 20, 100, 50}) word(v);
  b += "\xFF";
  word(7);
  b += std::string("", 1);
  b += std::string("Caption", 8);
  for (int v : {1, 2, 30, 10}) word(v);
  word(300);
  b += std::string("\x00\x00\x01\x50", 4);
  b += std::string("static", 7);
  b += "\xFF";
  word(42);
  b += std::string("\x03" "abc", 4);
  for (int v : {-4, 12, 40, 12}) word(v);
  word(0xFFFF);
  b += std::string("\x80\x00\x01\x50", 4);
  b += '\x81';
  b += std::string("text", 5);
  b += '\0';

  DialogTemplate t;
  ASSERT_TRUE(ParseDialogTemplate(b.data(), &t));
  EXPECT_EQ(t.pointSize, 0);
  EXPECT_EQ(t.menu, "#7");
  EXPECT_EQ(t.caption, "Caption");
  ASSERT_EQ(t.items.size(), 2u);
  EXPECT_EQ(t.items[0].className, "STATIC");
  EXPECT_EQ(t.items[0].text, "#42");
  EXPECT_EQ(t.items[0].id, 300);
  EXPECT_EQ(t.items[1].className, "EDIT");
  EXPECT_EQ(t.items[1].x, -4);
  EXPECT_EQ(t.items[1].id, 0xFFFF);
  EXPECT_EQ(t.items[1].style, 0x50010080u);
  EXPECT_EQ(t.items[1].text, "text");
}

TEST_F(DesktopTest, TheDialogInPixelsTwoToADialogUnit) {
  OpenRealDialog();
  EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), 640);
  EXPECT_EQ(GetSystemMetrics(SM_CYSCREEN), 400);
  RECT r;
  ASSERT_TRUE(GetWindowRect(dialog, &r));
  // The client area is the template's size; the frame adds a cell at each
  // side and a row at the top (the caption) and at the bottom.
  EXPECT_EQ(r.left, 188);
  EXPECT_EQ(r.top, 46);
  EXPECT_EQ(r.right - r.left, 460 + 16);
  EXPECT_EQ(r.bottom - r.top, 228 + 32);
  ASSERT_TRUE(GetWindowRect(GetDlgItem(dialog, 106), &r));
  EXPECT_EQ(r.left, 188 + 8 + 12);
  EXPECT_EQ(r.top, 46 + 16 + 78);
  EXPECT_EQ(r.right - r.left, 324);
  EXPECT_EQ(r.bottom - r.top, 24);

  // Centring as the main dialog does it: the controls move along.
  SetWindowPos(dialog, nullptr, 82, 70, 0, 0, SWP_NOSIZE | SWP_NOACTIVATE);
  ASSERT_TRUE(GetWindowRect(dialog, &r));
  EXPECT_EQ(r.left, 82);
  EXPECT_EQ(r.right - r.left, 476);
  ASSERT_TRUE(GetWindowRect(GetDlgItem(dialog, 106), &r));
  EXPECT_EQ(r.left, 82 + 8 + 12);
}

TEST_F(DesktopTest, ATemplateWithAClassWeCannotMakeFails) {
  std::string bytes = TemplateBuilder(WS_POPUP | WS_VISIBLE, 0, 0, 100, 50, "x")
                          .Control(1, 0x80, WS_CHILD | WS_VISIBLE, 0, 0, 10, 10, "OK")
                          .Control(2, 0x83, WS_CHILD | WS_VISIBLE, 0, 20, 10, 10, "")
                          .Build();
  EXPECT_EQ(DialogBoxIndirect(nullptr, bytes.data(), nullptr, RecordingDialogProc), -1);
  EXPECT_EQ(CreateDialogIndirect(nullptr, bytes.data(), nullptr, RecordingDialogProc), nullptr);
  EXPECT_TRUE(DialogLog().empty());
  MSG msg;
  EXPECT_FALSE(PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE));
}
