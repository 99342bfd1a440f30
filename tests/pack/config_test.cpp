// The configuration block, the stub CRC and the settings block of a
// package, and the builder's command line.
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>

#include "tests/pack/pack_fixture.h"
#include "tests/support/zip_builder.h"

namespace {

using support::TempDir;

struct Fixture {
  TempDir dir;
  std::string stubBytes;
  std::string stub = dir / "stub";
  std::string input = dir / "in";
  std::string package = dir / "out.exe";

  explicit Fixture(std::string stubContent = pack::FakeStub(9000, 4321, 5)) : stubBytes(std::move(stubContent)) {
    support::WriteFile(stub, stubBytes);
    support::WriteFile(input + "/a.txt", support::TextLike(3000, 1));
    support::WriteFile(input + "/b/c.txt", "c");
  }
  pack::PackageView Build(const std::vector<std::string>& options) {
    std::vector<std::string> args{"--stub", stub, "-o", package};
    args.insert(args.end(), options.begin(), options.end());
    args.push_back(input);
    support::ProcessResult r = pack::Pack(args);
    EXPECT_EQ(r.exitCode, 0) << r.err;
    return pack::ReadPackage(package);
  }
};

TEST(ConfigBlock, OptionBits) {
  struct Case {
    std::vector<std::string> args;
    uint8_t options;
  };
  const Case cases[] = {
      {{}, 0x00},
      {{"--3d"}, 0x01},
      {{"--overwrite"}, 0x02},
      {{"--fifth", "x"}, 0x10},
      {{"--overwrite", "--3d", "--fifth", "", "--no-crc", "--no-end-check"}, 0x13},
  };
  Fixture f;
  for (const Case& c : cases) {
    pack::PackageView p = f.Build(c.args);
    EXPECT_EQ(p.config.options, c.options) << ::testing::PrintToString(c.args);
  }
}

// The stub region is the stub as given with only the block filled in; the
// settings block follows it and fills the bytes up to the archive; the CRC
// covers all of it with its own field zero, computed after every other
// field. A second copy of the signature in the stub is not the block.
TEST(ConfigBlock, OffsetsAndStubCrc) {
  std::string stub = pack::FakeStub(9000, 2000, 6);
  stub.replace(6000, 8, pack::SIGNATURE);
  stub.replace(6008, 4, "\x11\x22\x33\x44");
  Fixture f(stub);
  pack::PackageView p = f.Build({"--folder", "C:\\OUT", "--overwrite"});
  EXPECT_EQ(p.blockOffset, 2000u);
  EXPECT_EQ(p.config.settingsOffset, stub.size());
  EXPECT_GT(p.config.archiveOffset, p.config.settingsOffset);
  EXPECT_EQ(p.bytes.substr(p.config.archiveOffset, 4), "PK\x03\x04");
  EXPECT_EQ(p.bytes.substr(p.config.endRecordOffset, 4), "PK\x05\x06");
  EXPECT_EQ(p.config.endRecordOffset + 22, p.bytes.size());
  EXPECT_EQ(p.config.stubCrc, pack::StubCrcOf(p));
  // Everything but the block's filled fields is the stub unchanged.
  std::string region = p.bytes.substr(0, stub.size());
  region.replace(2008, 22, std::string(22, '\0'));
  EXPECT_TRUE(region == stub);

  p = f.Build({"--folder", "C:\\OUT", "--no-crc"});
  EXPECT_EQ(p.config.stubCrc, 0u);
  EXPECT_NE(p.config.endRecordOffset, 0u);
  p = f.Build({"--folder", "C:\\OUT", "--no-end-check"});
  EXPECT_EQ(p.config.endRecordOffset, 0u);
  EXPECT_EQ(p.config.stubCrc, pack::StubCrcOf(p));
}

// The PE checksum as the PE format describes it: 16-bit words (an odd last
// byte padded with zero), each carry out of 16 bits added back at once, the
// field itself as zero, plus the file's length.
uint32_t PeChecksumOf(std::string bytes, size_t at) {
  uint32_t length = static_cast<uint32_t>(bytes.size());
  bytes.replace(at, 4, std::string(4, '\0'));
  if (bytes.size() % 2) bytes += '\0';
  uint32_t sum = 0;
  for (size_t i = 0; i < bytes.size(); i += 2) {
    sum += support::Get16(bytes, i);
    sum = (sum & 0xFFFF) + (sum >> 16);
  }
  return sum + length;
}

// The bytes of a package's region that neither the builder's fields nor
// signing change: the block's fields, the checksum and the certificate
// entry zeroed.
std::string FixedPart(std::string region, size_t blockOffset, bool plus) {
  region.replace(blockOffset + CONFIG_STUB_CRC_OFFSET, CONFIG_BLOCK_SIZE - CONFIG_STUB_CRC_OFFSET,
                 std::string(CONFIG_BLOCK_SIZE - CONFIG_STUB_CRC_OFFSET, '\0'));
  region.replace(support::PeChecksumAt(), 4, std::string(4, '\0'));
  region.replace(support::PeCertificateEntryAt(plus), 8, std::string(8, '\0'));
  return region;
}

// A Windows stub is a PE image: the stub CRC leaves out what signing changes
// (the checksum and the certificate table's entry) as the stub's self-check
// does, and the checksum is the whole package's. A signed stub loses its
// certificate table; one whose table is not at its end is refused.
TEST(ConfigBlock, APeStubIsPackedForSigning) {
  for (bool plus : {false, true}) {
    SCOPED_TRACE(plus ? "PE32+" : "PE32");
    const size_t block = 4321;
    std::string stub = support::FakePeImage(plus, 9001, 5);
    stub.replace(block, CONFIG_BLOCK_SIZE, pack::FakeStub(CONFIG_BLOCK_SIZE, 0, 1));
    Fixture f(stub);
    pack::PackageView p = f.Build({"--folder", "C:\\OUT"});
    std::string region = p.bytes.substr(0, p.config.archiveOffset);
    EXPECT_EQ(region.substr(support::PeCertificateEntryAt(plus), 8), std::string(8, '\0'));
    region.replace(block + CONFIG_STUB_CRC_OFFSET, 4, std::string(4, '\0'));
    region.replace(support::PeChecksumAt(), 4, std::string(4, '\0'));
    EXPECT_EQ(p.config.stubCrc, support::Crc32(region));
    EXPECT_EQ(support::Get32(p.bytes, support::PeChecksumAt()), PeChecksumOf(p.bytes, support::PeChecksumAt()));

    // The package's length is a multiple of 8, so that a signing tool appends
    // its table with no padding of its own; the padding is an extra field of
    // the last central record, which unzip passes over.
    EXPECT_EQ(p.bytes.size() % 8, 0u);
    EXPECT_EQ(pack::RunTool("unzip", {"-tq", f.package}).exitCode, 0);
    // A package given as a ZIP input keeps none of its padding fields.
    support::ProcessResult again = pack::Pack({"--stub", f.stub, "-o", f.dir / "again.exe", f.package});
    ASSERT_EQ(again.exitCode, 0) << again.err;
    pack::PackageView a = pack::ReadPackage(f.dir / "again.exe");
    EXPECT_EQ(a.bytes.size() % 8, 0u);
    std::vector<pack::CentralEntry> central = pack::CentralDirectory(a);
    for (size_t i = 0; i + 1 < central.size(); i++) EXPECT_EQ(central[i].extra.find("kx"), std::string::npos);

    // Signed: padded to 8 bytes, then the table, which the entry names.
    std::string image = stub + std::string((8 - stub.size() % 8) % 8, '\0');
    std::string entry;
    support::Put32(entry, static_cast<uint32_t>(image.size()));
    support::Put32(entry, 1000);
    image.replace(support::PeCertificateEntryAt(plus), 8, entry);
    Fixture s(image + support::RandomBytes(1000, 6));
    support::ProcessResult r = pack::Pack({"--stub", s.stub, "-o", s.package, s.input});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_NE(r.err.find("signature is left out"), std::string::npos) << r.err;
    pack::PackageView q = pack::ReadPackage(s.package);
    EXPECT_EQ(q.config.archiveOffset, image.size());
    EXPECT_EQ(q.bytes.substr(support::PeCertificateEntryAt(plus), 8), std::string(8, '\0'));
    EXPECT_TRUE(FixedPart(q.bytes.substr(0, image.size()), block, plus) == FixedPart(image, block, plus));
    EXPECT_EQ(support::Get32(q.bytes, support::PeChecksumAt()), PeChecksumOf(q.bytes, support::PeChecksumAt()));

    // A table that is not at the end of the file.
    Fixture t(image + support::RandomBytes(1000, 6) + "trailing");
    r = pack::Pack({"--stub", t.stub, "-o", t.package, t.input});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.err.find("certificate table is not at its end"), std::string::npos) << r.err;
    EXPECT_FALSE(support::FileExists(t.package));
  }
}

TEST(SettingsBlock, HoldsTheStringsInUtf8) {
  struct Case {
    const char* label;
    std::vector<std::string> args;
    std::vector<std::string> strings;  // empty: no block at all
  };
  const Case cases[] = {
      {"none", {}, {}},
      {"all", {"--folder", "C:\\TEMP\\X", "--run", "setup.exe /q", "--intro", "Hello\nthere"},
       {"C:\\TEMP\\X", "setup.exe /q", "", "Hello\nthere"}},
      {"folder only", {"--folder", "D:\\"}, {"D:\\", "", "", ""}},
      {"empty fifth", {"--fifth", ""}, {"", "", "", "", ""}},
      {"fifth", {"--run", "go", "--fifth", "five"}, {"", "go", "", "", "five"}},
      // Every string as given: UTF-8 is the stub's character set.
      {"any characters",
       {"--folder", "~/caf\xC3\xA9 \xE4\xB8\xAD", "--run", "\xE6\x97\xA5.sh", "--intro", "\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80",
        "--fifth", "\xE2\x94\x80"},
       {"~/caf\xC3\xA9 \xE4\xB8\xAD", "\xE6\x97\xA5.sh", "", "\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80", "\xE2\x94\x80"}},
      {"longest",
       {"--folder", std::string(261, 'f'), "--run", std::string(99, 'r'), "--intro", std::string(513, 'i')},
       {std::string(261, 'f'), std::string(99, 'r'), "", std::string(513, 'i')}},
  };
  Fixture f;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    pack::PackageView p = f.Build(c.args);
    EXPECT_EQ(pack::SettingsStrings(p), c.strings);
    if (c.strings.empty()) {
      EXPECT_EQ(p.config.settingsOffset, 0u);
      EXPECT_EQ(p.config.archiveOffset, f.stubBytes.size());
    } else {
      EXPECT_EQ(p.config.settingsOffset, f.stubBytes.size());
      EXPECT_LE(p.config.archiveOffset - p.config.settingsOffset, 1000u);
    }
    EXPECT_EQ(p.config.stubCrc, pack::StubCrcOf(p));
  }
}

// Without --stub the builder takes the korvex-sfx in its own folder.
TEST(CommandLine, DefaultStubLiesBesideTheBuilder) {
  TempDir dir;
  std::string program = dir / "korvex-pack";
  std::filesystem::copy_file(support::PackProgram(), program);
  std::filesystem::permissions(program, std::filesystem::perms::owner_all);
  std::string stub = pack::FakeStub(5000, 100, 9);
  support::WriteFile(dir / "korvex-sfx", stub);
  support::WriteFile(dir / "in/a.txt", "a");
  support::ProcessResult r = support::Run({program, "-o", dir / "out.exe", dir / "in"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(support::ReadFile(dir / "out.exe").substr(0, 100), stub.substr(0, 100));
}

// Done, one line says what was packed, from a folder and from a ZIP (the
// package made of it); --quiet says nothing. 10,000 bytes of one letter deflate to a few
// dozen, and the archive (headers and central directory) stays under 3%.
TEST(CommandLine, OneSummaryLineSaysWhatWasPacked) {
  TempDir dir;
  std::string stub = pack::FakeStub(5000, 100, 9);
  support::WriteFile(dir / "stub", stub);
  support::WriteFile(dir / "in/a.txt", std::string(10000, 'a'));
  support::WriteFile(dir / "in/sub/b.txt", "");
  const std::string tail = " \\(archive [0-9]+ bytes, [0-9]% of the input\\), stub " + dir / "stub" + "\n";
  support::ProcessResult r = pack::Pack({"--stub", dir / "stub", "-o", dir / "out.exe", dir / "in"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_TRUE(std::regex_match(r.out, std::regex(dir / "out.exe" + ": 3 entries, input 10.0 kB, package 5\\.[0-9] kB" + tail)))
      << r.out;
  // The package is a ZIP file itself.
  r = pack::Pack({"--stub", dir / "stub", "-o", dir / "again.exe", dir / "out.exe"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_TRUE(std::regex_match(r.out, std::regex(dir / "again.exe" + ": 3 entries, input 10.0 kB, package 5\\.[0-9] kB" + tail)))
      << r.out;
  r = pack::Pack({"--quiet", "--stub", dir / "stub", "-o", dir / "quiet.exe", dir / "in"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "");
}

TEST(CommandLine, HelpAndUsageErrors) {
  support::ProcessResult help = pack::Pack({"--help"});
  EXPECT_EQ(help.exitCode, 0);
  EXPECT_EQ(help.out.rfind("Usage: korvex-pack [OPTIONS] -o PACKAGE INPUT\n", 0), 0u);
  EXPECT_EQ(pack::Pack({"-h"}).out, help.out);
  // The options for testing packages come after every everyday one.
  size_t testing = help.out.find("Options for testing packages");
  ASSERT_NE(testing, std::string::npos);
  for (const char* option : {"--folder", "--run", "--intro", "--overwrite", "--3d", "--exclude", "--stub", "-0",
                             "--version"}) {
    EXPECT_LT(help.out.find(option), testing) << option;
  }
  for (const char* option : {"--fifth", "--no-crc", "--no-end-check"}) {
    EXPECT_GT(help.out.find(option), testing) << option;
  }
  support::ProcessResult version = pack::Pack({"--version"});
  EXPECT_EQ(version.exitCode, 0);
  EXPECT_EQ(version.out.rfind("korvex-pack 1.", 0), 0u) << version.out;

  const std::vector<std::vector<std::string>> bad = {
      {},
      {"in"},
      {"-o", "out.exe"},
      {"-o", "out.exe", "in", "more"},
      {"--bogus", "-o", "out.exe", "in"},
      {"-o"},
      {"in", "--folder"},
      {"--overwrite=yes", "-o", "out.exe", "in"},
      {"--exclude", "", "-o", "out.exe", "in"},
  };
  for (const auto& args : bad) {
    support::ProcessResult r = pack::Pack(args);
    EXPECT_EQ(r.exitCode, 2) << ::testing::PrintToString(args);
    EXPECT_EQ(r.err.rfind("korvex-pack: ", 0), 0u) << r.err;
    EXPECT_NE(r.err.find("usage: korvex-pack"), std::string::npos) << r.err;
    EXPECT_EQ(r.out, "");
  }
}

}  // namespace
