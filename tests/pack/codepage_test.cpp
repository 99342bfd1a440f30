// The builder's conversions from UTF-8 to the stub's code pages, checked
// over whole code pages.
#include <gtest/gtest.h>

#include <set>

#include "tests/pack/pack_fixture.h"

namespace {

using support::TempDir;

// Code page 437, bytes 0x80 to 0xFF, one line per 16 bytes.
const char* const OEM_HIGH[8] = {
    "ÇüéâäàåçêëèïîìÄÅ", "ÉæÆôöòûùÿÖÜ¢£¥₧ƒ", "áíóúñÑªº¿⌐¬½¼¡«»", "░▒▓│┤╡╢╖╕╣║╗╝╜╛┐",
    "└┴┬├─┼╞╟╚╔╩╦╠═╬╧", "╨╤╥╙╘╒╓╫╪┘┌█▄▌▐▀", "αßΓπΣσµτΦΘΩδ∞φε∩", "≡±≥≤⌠⌡÷≈°∙·√ⁿ²■\xC2\xA0",
};

// The characters of OEM_HIGH, each as its UTF-8 bytes.
std::vector<std::string> OemHighCharacters() {
  std::vector<std::string> out;
  for (const char* line : OEM_HIGH) {
    std::string s = line;
    for (size_t i = 0; i < s.size();) {
      size_t n = (s[i] & 0xE0) == 0xC0 ? 2 : (s[i] & 0xF0) == 0xE0 ? 3 : 1;
      out.push_back(s.substr(i, n));
      i += n;
    }
  }
  return out;
}

std::string Utf8(uint32_t c) {
  std::string s;
  if (c < 0x80) return std::string(1, static_cast<char>(c));
  if (c < 0x800) return s + static_cast<char>(0xC0 | (c >> 6)) + static_cast<char>(0x80 | (c & 0x3F));
  return s + static_cast<char>(0xE0 | (c >> 12)) + static_cast<char>(0x80 | ((c >> 6) & 0x3F)) +
         static_cast<char>(0x80 | (c & 0x3F));
}

std::vector<std::string> BuildAndReadSettings(const TempDir& dir, const std::vector<std::string>& options) {
  support::WriteFile(dir / "stub", pack::FakeStub(4000, 10, 1));
  support::MakeDirs(dir / "in");
  std::vector<std::string> args{"--stub", dir / "stub", "-o", dir / "out.exe"};
  args.insert(args.end(), options.begin(), options.end());
  args.push_back(dir / "in");
  support::ProcessResult r = pack::Pack(args);
  EXPECT_EQ(r.exitCode, 0) << r.err;
  return pack::SettingsStrings(pack::ReadPackage(dir / "out.exe"));
}

// The fifth string takes any code page 437 character: all 255 of them come
// out as their bytes 0x01 to 0xFF.
TEST(CodePages, EveryCodePage437Character) {
  std::string utf8;
  std::string expected;
  for (int c = 1; c < 0x80; c++) utf8 += static_cast<char>(c), expected += static_cast<char>(c);
  std::vector<std::string> high = OemHighCharacters();
  ASSERT_EQ(high.size(), 128u);
  for (int i = 0; i < 128; i++) utf8 += high[i], expected += static_cast<char>(0x80 + i);
  TempDir dir;
  std::vector<std::string> strings = BuildAndReadSettings(dir, {"--fifth", utf8});
  ASSERT_EQ(strings.size(), 5u);
  EXPECT_EQ(strings[4], expected);
}

// The intro text takes every printable code page 1252 character.
TEST(CodePages, EveryCodePage1252Character) {
  const uint32_t ANSI_80_9F[32] = {0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                   0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,
                                   0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                   0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};
  std::string utf8;
  std::string expected;
  for (uint32_t b = 0x20; b <= 0xFF; b++) {
    uint32_t c = b >= 0x80 && b < 0xA0 ? ANSI_80_9F[b - 0x80] : b;
    if (c == 0) continue;
    utf8 += Utf8(c);
    expected += static_cast<char>(b);
  }
  TempDir dir;
  std::vector<std::string> strings = BuildAndReadSettings(dir, {"--intro", utf8});
  ASSERT_EQ(strings.size(), 4u);
  EXPECT_EQ(strings[3], expected);
}

// A name may hold each code page 437 character that code page 1252 has too
// (the stub writes through one form and checks through the other).
TEST(CodePages, NamesTakeTheCharactersWithBothForms) {
  TempDir dir;
  support::WriteFile(dir / "stub", pack::FakeStub(4000, 10, 1));
  std::vector<std::string> high = OemHighCharacters();
  std::set<std::string> expected;
  for (int i = 0; i < 128; i++) {
    const std::string& c = high[i];
    uint32_t code = c.size() == 2 ? ((c[0] & 0x1F) << 6) | (c[1] & 0x3F) : 0x10000;
    bool inAnsi = (code >= 0xA0 && code <= 0xFF) || code == 0x0192;
    if (!inAnsi) continue;
    support::WriteFile(dir / ("in/n" + c), "");
    expected.insert(std::string("n") + static_cast<char>(0x80 + i));
  }
  EXPECT_EQ(expected.size(), 54u);
  support::ProcessResult r = pack::Pack({"--stub", dir / "stub", "-o", dir / "out.exe", dir / "in"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  std::set<std::string> stored;
  for (const pack::LocalEntry& e : pack::WalkArchive(pack::ReadPackage(dir / "out.exe"))) stored.insert(e.name);
  EXPECT_EQ(stored, expected);
}

}  // namespace
