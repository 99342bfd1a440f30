// The program's code pages (UTF-8 on this host) and the UTF-8 helpers of the
// terminal and the edit field.
#include <gtest/gtest.h>

#include <string>

#include "platform/common/host.h"
#include "platform/common/utf8.h"
#include "platform/test_hooks.h"
#include "platform/winapi.h"

namespace {

TEST(CodePages, ConversionsKeepEveryByte) {
  // French, Chinese, an emoji and a byte that is not UTF-8 at all: the one
  // string serves the existence check, the creation and the display.
  std::string text = "d\xC3\xA9j\xC3\xA0 \xE4\xB8\xAD\xE6\x96\x87 \xF0\x9F\x98\x80 \xFF";
  std::string out(text.size(), 'x');
  OemToAnsi(text.c_str(), out.data());
  EXPECT_EQ(out, text);
  AnsiToOem(text.c_str(), out.data());
  EXPECT_EQ(out, text);
  char inPlace[] = "\xE2\x82\xAC_x";
  OemToAnsi(inPlace, inPlace);
  EXPECT_STREQ(inPlace, "\xE2\x82\xAC_x");
  char counted[4] = {'\xC3', '\0', '\xA9', 'x'};
  char buffer[4] = {};
  OemToAnsiBuff(counted, buffer, 4);
  EXPECT_EQ(std::string(buffer, 4), std::string(counted, 4));
}

TEST(CodePages, NativePaths) {
  EXPECT_EQ(host::NativePath("\\tmp\\caf\xC3\xA9\\x.txt"), "/tmp/caf\xC3\xA9/x.txt");
  // The package's own path is one file name, backslash and all.
  platform_test::SetOwnModulePath("/tmp/a\\b/pkg");
  EXPECT_EQ(host::NativePath("/tmp/a\\b/pkg"), "/tmp/a\\b/pkg");
  EXPECT_EQ(host::NativePath("/tmp/a\\b/other"), "/tmp/a/b/other");
  platform_test::SetOwnModulePath("");
}

TEST(Utf8, CharactersAndMalformedBytes) {
  struct Case {
    std::string text;
    uint32_t first;
    size_t length;  // bytes the first character takes
  } cases[] = {
      {"A", 'A', 1},
      {"\xC3\xA9", 0xE9, 2},
      {"\xE4\xB8\xAD", 0x4E2D, 3},
      {"\xF0\x9F\x98\x80", 0x1F600, 4},
      {"\xC0\xAF", utf8::INVALID, 1},          // overlong "/"
      {"\xED\xA0\x80", utf8::INVALID, 1},      // a surrogate
      {"\xF4\x90\x80\x80", utf8::INVALID, 1},  // past U+10FFFF
      {"\xE4\xB8", utf8::INVALID, 1},          // cut short
      {"\x80", utf8::INVALID, 1},              // a stray continuation byte
  };
  for (const Case& c : cases) {
    size_t at = 0;
    EXPECT_EQ(utf8::NextCharacter(c.text, at), c.first) << c.text;
    EXPECT_EQ(at, c.length) << c.text;
    EXPECT_EQ(utf8::IsWellFormed(c.text), c.first != utf8::INVALID) << c.text;
  }
  std::string mixed = "a\xE4\xB8\xAD\xF0\x9F\x98\x80";
  EXPECT_EQ(utf8::PreviousStart(mixed, mixed.size()), 4u);
  EXPECT_EQ(utf8::PreviousStart(mixed, 4), 1u);
  EXPECT_EQ(utf8::PreviousStart(mixed, 1), 0u);
}

TEST(Utf8, WideCharactersTakeTwoCells) {
  EXPECT_EQ(utf8::Cells('a'), 1);
  EXPECT_EQ(utf8::Cells(0xE9), 1);
  EXPECT_EQ(utf8::Cells(0x4E2D), 2);    // 中
  EXPECT_EQ(utf8::Cells(0x65E5), 2);    // 日
  EXPECT_EQ(utf8::Cells(0xD55C), 2);    // 한
  EXPECT_EQ(utf8::Cells(0x1F600), 2);   // 😀
  EXPECT_EQ(utf8::Cells(0x2500), 1);    // a line of a frame
  std::string text = "a\xE4\xB8\xAD\xE6\x96\x87z";  // a中文z
  EXPECT_EQ(utf8::TextCells(text), 6);
  // Two cells hold "a" and not half of "中".
  EXPECT_EQ(utf8::BytesInCells(text, 0, 2), 1u);
  EXPECT_EQ(utf8::BytesInCells(text, 0, 3), 4u);
  EXPECT_EQ(utf8::BytesInCells(text, 1, 100), text.size() - 1);
}

}  // namespace
