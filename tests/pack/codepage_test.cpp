// Character sets in the builder: everything stored in UTF-8, the stub's
// character set, and the code page 437 names of a ZIP input converted.
#include <gtest/gtest.h>

#include "tests/pack/pack_fixture.h"

namespace {

using support::TempDir;

// Code page 437, bytes 0x80 to 0xFF.
const char OEM_HIGH[] =
    "ÇüéâäàåçêëèïîìÄÅÉæÆôöòûùÿÖÜ¢£¥₧ƒáíóúñÑªº¿⌐¬½¼¡«»░▒▓│┤╡╢╖╕╣║╗╝╜╛┐"
    "└┴┬├─┼╞╟╚╔╩╦╠═╬╧╨╤╥╙╘╒╓╫╪┘┌█▄▌▐▀αßΓπΣσµτΦΘΩδ∞φε∩≡±≥≤⌠⌡÷≈°∙·√ⁿ²■\xC2\xA0";

// Every byte of code page 437 in a name without bit 11 comes out as its
// character in UTF-8, and the entry gets bit 11. Box drawing and Greek,
// which the old two-code-page stub could not write, are among them.
TEST(CodePages, EveryCodePage437NameByteBecomesUtf8) {
  TempDir dir;
  std::string raw;
  for (int c = 0x80; c <= 0xFF; c++) raw += static_cast<char>(c);
  pack::InputZip zip;
  zip.entries.push_back({.name = "n" + raw.substr(0, 64), .data = "a"});
  zip.entries.push_back({.name = "n" + raw.substr(64), .data = "b"});
  support::WriteFile(dir / "in.zip", pack::MakeZip(zip));
  support::WriteFile(dir / "stub", pack::FakeStub(4000, 10, 1));
  support::ProcessResult r = pack::Pack({"--stub", dir / "stub", "-o", dir / "out.exe", dir / "in.zip"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  std::vector<pack::LocalEntry> local = pack::WalkArchive(pack::ReadPackage(dir / "out.exe"));
  ASSERT_EQ(local.size(), 2u);
  EXPECT_EQ(local[0].name + local[1].name.substr(1), "n" + std::string(OEM_HIGH));
  EXPECT_EQ(local[0].flags & 0x0800, 0x0800);
  EXPECT_EQ(local[1].flags & 0x0800, 0x0800);
}

}  // namespace
