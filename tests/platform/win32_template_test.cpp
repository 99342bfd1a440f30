// The Windows 3.x dialog template turned into the Win32 one the Windows
// stub hands to DialogBoxIndirect (the conversion itself needs no Windows).
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/win32/dialog_template32.h"
#include "platform/winapi.h"

namespace {

struct Bytes {
  std::vector<uint8_t> b;
  Bytes& Byte(unsigned v) {
    b.push_back(static_cast<uint8_t>(v));
    return *this;
  }
  Bytes& Word(unsigned v) { return Byte(v & 0xFF).Byte(v >> 8); }
  Bytes& Dword(uint32_t v) { return Word(v & 0xFFFF).Word(v >> 16); }
  Bytes& String(const std::string& s) {
    for (char c : s) Byte(static_cast<unsigned char>(c));
    return Byte(0);
  }
};

struct Reader {
  const std::vector<uint8_t>& b;
  size_t pos = 0;
  unsigned Word() {
    unsigned v = b.at(pos) | b.at(pos + 1) << 8;
    pos += 2;
    return v;
  }
  uint32_t Dword() {
    uint32_t lo = Word();
    return lo | static_cast<uint32_t>(Word()) << 16;
  }
  std::u16string Text() {
    std::u16string s;
    for (unsigned c = Word(); c != 0; c = Word()) s += static_cast<char16_t>(c);
    return s;
  }
};

void Converted(const std::string& uiFont, const std::u16string& writtenFont) {
  const DWORD dialogStyle = WS_POPUP | WS_CAPTION | DS_SETFONT | DS_MODALFRAME;
  const DWORD buttonStyle = WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON;
  const DWORD editStyle = WS_CHILD | WS_VISIBLE | WS_BORDER | ES_AUTOHSCROLL;
  Bytes t;
  t.Dword(dialogStyle).Byte(3).Word(94).Word(23).Word(230).Word(114);
  t.String("").String("").String("Caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80");  // menu, class, caption (UTF-8)
  t.Word(8).String("MS Sans Serif");
  t.Word(174).Word(6).Word(50).Word(14).Word(1).Dword(buttonStyle).Byte(0x80).String("&Unzip").Byte(0);
  t.Word(6).Word(39).Word(162).Word(12).Word(106).Dword(editStyle).Byte(0x81).String("").Byte(0);
  // An item whose text is an ordinal (an icon's), of a class named in full.
  t.Word(1).Word(2).Word(3).Word(4).Word(7).Dword(WS_CHILD).String("MyClass").Byte(0xFF).Word(42).Byte(0);

  std::vector<uint8_t> out;
  ASSERT_TRUE(host::Win32DialogTemplate(t.b.data(), uiFont, &out));
  Reader r{out};
  EXPECT_EQ(r.Dword(), dialogStyle);
  EXPECT_EQ(r.Dword(), 0u);  // extended style
  EXPECT_EQ(r.Word(), 3u);  // items
  EXPECT_EQ(r.Word(), 94u);
  EXPECT_EQ(r.Word(), 23u);
  EXPECT_EQ(r.Word(), 230u);
  EXPECT_EQ(r.Word(), 114u);
  EXPECT_EQ(r.Word(), 0u);  // no menu
  EXPECT_EQ(r.Word(), 0u);  // the dialog class
  EXPECT_EQ(r.Text(), u"Caf\u00e9 \u20ac \U0001F600");
  EXPECT_EQ(r.Word(), 8u);
  EXPECT_EQ(r.Text(), writtenFont);

  struct Expected {
    DWORD style;
    unsigned x, y, cx, cy, id;
    unsigned classAtom;  // 0: a class name follows
    std::u16string className;
    std::u16string text;
    unsigned textOrdinal;
  };
  const Expected items[] = {
      {buttonStyle, 174, 6, 50, 14, 1, 0x80, u"", u"&Unzip", 0},
      {editStyle, 6, 39, 162, 12, 106, 0x81, u"", u"", 0},
      {WS_CHILD, 1, 2, 3, 4, 7, 0, u"MYCLASS", u"", 42},
  };
  for (const Expected& e : items) {
    SCOPED_TRACE(e.id);
    r.pos = (r.pos + 3) & ~size_t{3};  // each item starts on a DWORD
    EXPECT_EQ(r.Dword(), e.style);
    EXPECT_EQ(r.Dword(), 0u);
    EXPECT_EQ(r.Word(), e.x);
    EXPECT_EQ(r.Word(), e.y);
    EXPECT_EQ(r.Word(), e.cx);
    EXPECT_EQ(r.Word(), e.cy);
    EXPECT_EQ(r.Word(), e.id);
    if (e.classAtom != 0) {
      EXPECT_EQ(r.Word(), 0xFFFFu);
      EXPECT_EQ(r.Word(), e.classAtom);
    } else {
      EXPECT_EQ(r.Text(), e.className);
    }
    if (e.textOrdinal != 0) {
      EXPECT_EQ(r.Word(), 0xFFFFu);
      EXPECT_EQ(r.Word(), e.textOrdinal);
    } else {
      EXPECT_EQ(r.Text(), e.text);
    }
    EXPECT_EQ(r.Word(), 0u);  // no creation data
  }
  EXPECT_EQ(r.pos, out.size());
}

// The template's font, or the system's UI font in its place (names of any
// length: the items after it stay aligned), at the template's point size.
TEST(Win32DialogTemplate, KeepsEveryFieldAndAlignsEachItem) {
  struct Font {
    std::string ui;
    std::u16string written;
  };
  for (const Font& font : {Font{"", u"MS Sans Serif"}, Font{"Segoe UI", u"Segoe UI"},
                           Font{"Microsoft JhengHei UI", u"Microsoft JhengHei UI"},
                           Font{"\xE5\xBE\xAE\xE8\xBD\xAF\xE9\x9B\x85\xE9\xBB\x91", u"\u5FAE\u8F6F\u96C5\u9ED1"}}) {
    SCOPED_TRACE(font.ui);
    Converted(font.ui, font.written);
  }
}

TEST(Win32DialogTemplate, RefusesWhatCannotBeRead) {
  std::vector<uint8_t> out;
  EXPECT_FALSE(host::Win32DialogTemplate(nullptr, "", &out));
}

}  // namespace
