// Code page 437 (OEM), code page 1252 (ANSI) and UTF-8 at the host's
// boundary.
#include <gtest/gtest.h>

#include <string>

#include "platform/common/host.h"
#include "platform/winapi.h"

namespace {

std::string ToAnsi(const std::string& oem) {
  std::string out(oem.size(), '\0');
  OemToAnsi(oem.c_str(), out.data());
  return out;
}

std::string ToOem(const std::string& ansi) {
  std::string out(ansi.size(), '\0');
  AnsiToOem(ansi.c_str(), out.data());
  return out;
}

TEST(CodePages, OemAndAnsiCarryTheSameLetters) {
  // é ü Ç Ñ ß ½ £ in code page 437, then in 1252.
  EXPECT_EQ(ToAnsi("\x82\x81\x80\xA5\xE1\xAB\x9C"), "\xE9\xFC\xC7\xD1\xDF\xBD\xA3");
  EXPECT_EQ(ToOem("\xE9\xFC\xC7\xD1\xDF\xBD\xA3"), "\x82\x81\x80\xA5\xE1\xAB\x9C");
  // ASCII and control codes are unchanged.
  EXPECT_EQ(ToAnsi("C:\\a b\t\x1F\x7F"), "C:\\a b\t\x1F\x7F");
  EXPECT_EQ(ToOem("C:\\a b\t\x1F\x7F"), "C:\\a b\t\x1F\x7F");
}

TEST(CodePages, MissingCharactersGetTheirBaseLetterOrAnUnderscore) {
  // 1252 À Õ Š Ÿ ý have no 437 form: A O S Y y. € × Þ have no letter.
  EXPECT_EQ(ToOem("\xC0\xD5\x8A\x9F\xFD"), "AOSYy");
  EXPECT_EQ(ToOem("\x80\xD7\xDE"), "___");
  // 437 box drawing and Greek have no 1252 form.
  EXPECT_EQ(ToAnsi("\xC9\xE0\xE2"), "___");
}

TEST(CodePages, ConversionInPlaceAndByCount) {
  char text[] = "\x82t\x82";
  OemToAnsi(text, text);
  EXPECT_STREQ(text, "\xE9t\xE9");
  char counted[4] = {'\x82', '\0', '\x81', 'x'};
  char out[4] = {};
  OemToAnsiBuff(counted, out, 4);
  EXPECT_EQ(std::string(out, 4), std::string("\xE9\0\xFCx", 4));
}

TEST(CodePages, Utf8Conversions) {
  EXPECT_EQ(host::Utf8FromAnsi("caf\xE9 \x80"), "caf\xC3\xA9 \xE2\x82\xAC");
  EXPECT_EQ(host::Utf8FromOem("\x82\xC9"), "\xC3\xA9\xE2\x95\x94");
  EXPECT_EQ(host::AnsiFromUtf8("caf\xC3\xA9 \xE2\x82\xAC"), "caf\xE9 \x80");
  EXPECT_EQ(host::OemFromUtf8("\xC3\xA9\xE2\x95\x94"), "\x82\xC9");
  // Best fit (ŝ -> s, Ā -> A), then "?" for what has no letter (日) and for
  // bytes that are not UTF-8.
  EXPECT_EQ(host::OemFromUtf8("\xC5\x9D\xC4\x80\xE6\x97\xA5"), "sA?");
  EXPECT_EQ(host::AnsiFromUtf8("a\xFF" "b\xC3"), "a?b?");
  // Every 1252 byte survives the trip through UTF-8, undefined ones too.
  std::string all;
  for (int c = 1; c < 256; c++) all += static_cast<char>(c);
  EXPECT_EQ(host::AnsiFromUtf8(host::Utf8FromAnsi(all.c_str())), all);
  EXPECT_EQ(host::OemFromUtf8(host::Utf8FromOem(all.c_str())), all);
}

TEST(CodePages, NativePaths) {
  EXPECT_EQ(host::NativePathFromAnsi("\\tmp\\caf\xE9\\x.txt"), "/tmp/caf\xC3\xA9/x.txt");
  EXPECT_EQ(host::NativePathFromOem("/tmp\\caf\x82"), "/tmp/caf\xC3\xA9");
}

}  // namespace
