// Packages made from a ZIP file: the entries are wrapped as they are, with
// local headers that carry real sizes and offsets absolute in the package.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <map>

#include "tests/pack/pack_fixture.h"
#include "tests/support/zip_builder.h"

namespace {

using support::TempDir;

struct Fixture {
  TempDir dir;
  std::string stub = dir / "stub";
  std::string package = dir / "out.exe";
  Fixture() { support::WriteFile(stub, pack::FakeStub(7000, 300, 11)); }
  support::ProcessResult PackZip(const std::string& zip) { return pack::Pack({"--stub", stub, "-o", package, zip}); }
};

// Checks a package made from `zip`: Info-ZIP accepts it, the stub's walk
// finds every entry with real sizes and no descriptor, and each entry's
// data bytes are those of the input.
void ExpectWrapped(const std::string& package, const std::vector<std::string>& names,
                   const std::map<std::string, std::string>& contents) {
  support::ProcessResult test = pack::RunTool("unzip", {"-t", package});
  EXPECT_EQ(test.exitCode, 0) << test.out << test.err;
  std::vector<std::string> listed = pack::UnzipNames(package);
  std::vector<std::string> sortedNames = names;
  std::sort(listed.begin(), listed.end());
  std::sort(sortedNames.begin(), sortedNames.end());
  EXPECT_EQ(listed, sortedNames);
  pack::PackageView p = pack::ReadPackage(package);
  std::vector<pack::LocalEntry> entries = pack::WalkArchive(p);
  std::vector<pack::CentralEntry> central = pack::CentralDirectory(p);
  ASSERT_EQ(entries.size(), central.size());
  size_t at = p.config.archiveOffset;
  for (size_t i = 0; i < entries.size(); i++) {
    SCOPED_TRACE(entries[i].name);
    EXPECT_EQ(entries[i].flags & 0x0008, 0);
    EXPECT_EQ(central[i].flags & 0x0008, 0);
    EXPECT_EQ(central[i].localOffset, at) << "offsets are absolute in the package";
    at += 30 + entries[i].name.size() + entries[i].extra.size() + entries[i].data.size();
    auto expected = contents.find(entries[i].name);
    if (expected != contents.end()) {
      EXPECT_EQ(entries[i].Content(), expected->second);
      EXPECT_EQ(entries[i].crc32, support::Crc32(expected->second));
    }
  }
}

// Zips made by Info-ZIP: a tree (deflated and stored entries, folder
// entries), one with data descriptors (-fd) and one streamed from standard
// input through a pipe-like output.
TEST(ZipPackage, WrapsArchivesMadeByInfoZip) {
  Fixture f;
  std::map<std::string, std::string> contents;
  for (int i = 0; i < 40; i++) {
    std::string name = (i % 2 ? "sub/" : "") + std::string("f") + std::to_string(i) + (i % 4 ? ".txt" : ".jpg");
    contents[name] = i % 4 ? support::TextLike(1000 + i * 97, i) : support::RandomBytes(500 + i, i);
    support::WriteFile(f.dir / ("tree/" + name), contents[name]);
  }
  support::MakeDirs(f.dir / "tree/empty");
  std::vector<std::string> names{"empty/", "sub/"};
  for (const auto& [name, content] : contents) names.push_back(name);

  struct Case {
    const char* label;
    std::vector<std::string> zipArgs;
  };
  const Case cases[] = {
      {"plain", {"-q", "-r", "-n", ".jpg"}},
      {"descriptors", {"-q", "-r", "-fd"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    std::string zip = f.dir / (std::string(c.label) + ".zip");
    std::vector<std::string> args = c.zipArgs;
    args.push_back(zip);
    args.push_back(".");
    ASSERT_EQ(pack::RunTool("zip", args, f.dir / "tree").exitCode, 0);
    support::ProcessResult r = f.PackZip(zip);
    ASSERT_EQ(r.exitCode, 0) << r.err;
    ExpectWrapped(f.package, names, contents);
  }
}

// The modes and links of a ZIP made by Unix (zip -y) are kept as they are,
// and each such entry's local header gets the mode field the stub reads;
// an entry made by DOS gets none, and a mode field the input brings is
// replaced by what its central record says.
TEST(ZipPackage, KeepsModesAndLinksAndRepeatsTheModeForTheStub) {
  Fixture f;
  support::WriteFile(f.dir / "tree/bin/run.sh", "#!/bin/sh\n");
  support::WriteFile(f.dir / "tree/notes.txt", "notes");
  chmod((f.dir / "tree/bin/run.sh").c_str(), 0755);
  chmod((f.dir / "tree/notes.txt").c_str(), 0600);
  ASSERT_EQ(symlink("bin/run.sh", (f.dir / "tree/run").c_str()), 0);
  std::string zip = f.dir / "unix.zip";
  ASSERT_EQ(pack::RunTool("zip", {"-q", "-r", "-y", zip, "."}, f.dir / "tree").exitCode, 0);
  ASSERT_EQ(f.PackZip(zip).exitCode, 0);
  ExpectWrapped(f.package, {"bin/", "bin/run.sh", "notes.txt", "run"}, {{"run", "bin/run.sh"}});
  pack::PackageView p = pack::ReadPackage(f.package);
  std::vector<pack::CentralEntry> central = pack::CentralDirectory(p);
  std::vector<pack::LocalEntry> local = pack::WalkArchive(p);
  std::map<std::string, uint16_t> modes;
  for (size_t i = 0; i < local.size(); i++) {
    uint16_t mode = static_cast<uint16_t>(central[i].externalAttributes >> 16);
    EXPECT_EQ(central[i].versionMadeBy >> 8, 3) << local[i].name;
    std::string field = std::string("KX\x02", 3) + '\0' + static_cast<char>(mode & 0xFF) + static_cast<char>(mode >> 8);
    EXPECT_NE(local[i].extra.find(field), std::string::npos) << local[i].name;
    modes[local[i].name] = mode;
  }
  EXPECT_EQ(modes, (std::map<std::string, uint16_t>{
                       {"bin/", 040755}, {"bin/run.sh", 0100755}, {"notes.txt", 0100600}, {"run", 0120777}}));

  pack::InputZip dos;
  dos.entries.push_back({.name = "dos.txt", .data = "dos", .localExtra = std::string("KX\x02\0\xFF\x8F", 6)});
  dos.entries.push_back(
      {.name = "unix.txt", .data = "unix", .madeBy = 0x031E, .externalAttributes = 0100644u << 16,
       .localExtra = std::string("KX\x02\0\xFF\x8F", 6)});
  std::string input = f.dir / "dos.zip";
  support::WriteFile(input, pack::MakeZip(dos));
  ASSERT_EQ(f.PackZip(input).exitCode, 0);
  local = pack::WalkArchive(pack::ReadPackage(f.package));
  ASSERT_EQ(local.size(), 2u);
  EXPECT_EQ(local[0].extra.find("KX"), std::string::npos);
  EXPECT_EQ(local[1].extra, std::string("KX\x02\0\xA4\x81", 6));
}

// Streamed entries: zero CRC and sizes in the local header, the real ones
// in a data descriptor (with or without its signature) and the central
// directory. The package's local headers must carry the real ones.
TEST(ZipPackage, StreamedEntriesGetRealSizes) {
  Fixture f;
  pack::InputZip zip;
  zip.entries.push_back({.name = "a.txt", .data = support::TextLike(5000, 1), .streamed = true});
  zip.entries.push_back({.name = "b.bin", .data = support::RandomBytes(3000, 2), .deflate = false, .streamed = true});
  zip.entries.push_back({.name = "c.txt", .data = "plain"});
  std::string input = f.dir / "streamed.zip";
  support::WriteFile(input, pack::MakeZip(zip));
  ASSERT_EQ(f.PackZip(input).exitCode, 0);
  ExpectWrapped(f.package, {"a.txt", "b.bin", "c.txt"},
                {{"a.txt", zip.entries[0].data}, {"b.bin", zip.entries[1].data}, {"c.txt", "plain"}});
  for (const pack::LocalEntry& e : pack::WalkArchive(pack::ReadPackage(f.package))) {
    EXPECT_NE(e.crc32, 0u) << e.name;
    EXPECT_NE(e.uncompressedSize, 0u) << e.name;
  }
}

// Info-ZIP's zip reading standard input writes ZIP64 local sizes and a
// ZIP64 end record unless told -fz-; either way the sizes fit 32 bits and
// the package wraps the entry, without ZIP64.
TEST(ZipPackage, WrapsEntryZippedFromStandardInput) {
  for (bool zip64 : {false, true}) {
    SCOPED_TRACE(zip64 ? "ZIP64" : "-fz-");
    Fixture f;
    // zip reads "-" from standard input, which Run gives as /dev/null.
    std::string zip = f.dir / "stdin.zip";
    std::vector<std::string> args{"-q", zip, "-"};
    if (!zip64) args.insert(args.begin(), "-fz-");
    ASSERT_EQ(pack::RunTool("zip", args, f.dir.path()).exitCode, 0);
    support::ProcessResult r = f.PackZip(zip);
    ASSERT_EQ(r.exitCode, 0) << r.err;
    ExpectWrapped(f.package, {"-"}, {{"-", ""}});
    for (const pack::LocalEntry& e : pack::WalkArchive(pack::ReadPackage(f.package))) {
      EXPECT_EQ(e.extra.find(std::string("\x01\x00", 2)), std::string::npos) << "no ZIP64 field is left";
    }
  }
}

// A ZIP64 end record whose values fit the plain end record's fields.
TEST(ZipPackage, TakesAZip64EndRecordWhoseValuesFit) {
  Fixture f;
  pack::InputZip zip;
  zip.prefix = "bytes before the archive";
  zip.zip64EndRecord = true;
  zip.entries.push_back({.name = "a.txt", .data = "a"});
  zip.entries.push_back({.name = "b.txt", .data = "b"});
  std::string input = f.dir / "zip64end.zip";
  support::WriteFile(input, pack::MakeZip(zip));
  support::ProcessResult r = f.PackZip(input);
  ASSERT_EQ(r.exitCode, 0) << r.err;
  ExpectWrapped(f.package, {"a.txt", "b.txt"}, {{"a.txt", "a"}, {"b.txt", "b"}});
}

// ZIP64 local headers (sizes 0xFFFFFFFF, the real ones in a ZIP64 field, as
// Python's force_zip64 writes them) whose sizes fit 32 bits: the package
// gets local headers with the real sizes.
TEST(ZipPackage, TakesZip64LocalHeadersWhoseSizesFit) {
  Fixture f;
  pack::InputZip zip;
  zip.entries.push_back({.name = "a.txt", .data = support::TextLike(3000, 5), .zip64Local = true});
  zip.entries.push_back({.name = "b.bin", .data = "stored", .deflate = false, .zip64Local = true});
  std::string input = f.dir / "zip64.zip";
  support::WriteFile(input, pack::MakeZip(zip));
  support::ProcessResult r = f.PackZip(input);
  ASSERT_EQ(r.exitCode, 0) << r.err;
  ExpectWrapped(f.package, {"a.txt", "b.bin"}, {{"a.txt", zip.entries[0].data}, {"b.bin", "stored"}});
  for (const pack::LocalEntry& e : pack::WalkArchive(pack::ReadPackage(f.package))) {
    EXPECT_NE(e.compressedSize, 0xFFFFFFFFu) << e.name;
    EXPECT_NE(e.uncompressedSize, 0xFFFFFFFFu) << e.name;
  }
}

// The version needed to extract is written for what the package holds
// (1.0 stored, 2.0 deflated or a folder), whatever the input claims: unzip
// passes over an entry that asks for a version it does not have.
TEST(ZipPackage, WritesASoundVersionNeeded) {
  Fixture f;
  pack::InputZip zip;
  zip.entries.push_back({.name = "new.txt", .data = support::TextLike(2000, 6), .versionNeeded = 255});
  zip.entries.push_back({.name = "stored.txt", .data = "s", .deflate = false, .versionNeeded = 63});
  zip.entries.push_back({.name = "dir/", .data = "", .deflate = false, .versionNeeded = 0});
  std::string input = f.dir / "versions.zip";
  support::WriteFile(input, pack::MakeZip(zip));
  support::ProcessResult r = f.PackZip(input);
  ASSERT_EQ(r.exitCode, 0) << r.err;
  ExpectWrapped(f.package, {"new.txt", "stored.txt", "dir/"}, {{"new.txt", zip.entries[0].data}});
  pack::PackageView p = pack::ReadPackage(f.package);
  std::vector<pack::LocalEntry> local = pack::WalkArchive(p);
  std::vector<pack::CentralEntry> central = pack::CentralDirectory(p);
  ASSERT_EQ(local.size(), 3u);
  const uint16_t expected[] = {20, 10, 20};
  for (size_t i = 0; i < 3; i++) {
    EXPECT_EQ(local[i].versionNeeded, expected[i]) << local[i].name;
    EXPECT_EQ(central[i].versionNeeded, expected[i]) << local[i].name;
  }
}

// jar writes its folder entries deflated: the 2-byte empty deflate stream.
// The package holds them as folder entries without data.
TEST(ZipPackage, FolderEntriesHoldingAnEmptyDeflateStreamLoseIt) {
  Fixture f;
  pack::InputZip zip;
  zip.entries.push_back({.name = "META-INF/", .data = "", .localExtra = std::string("\xFE\xCA\0\0", 4),
                         .centralExtra = std::string("\xFE\xCA\0\0", 4)});
  zip.entries.push_back({.name = "META-INF/MANIFEST.MF", .data = "Manifest-Version: 1.0\r\n\r\n", .streamed = true});
  zip.entries.push_back({.name = "x/", .data = "", .streamed = true});
  ASSERT_EQ(support::RawDeflate("").size(), 2u);
  std::string input = f.dir / "app.jar";
  support::WriteFile(input, pack::MakeZip(zip));
  support::ProcessResult r = f.PackZip(input);
  ASSERT_EQ(r.exitCode, 0) << r.err;
  ExpectWrapped(f.package, {"META-INF/", "META-INF/MANIFEST.MF", "x/"},
                {{"META-INF/MANIFEST.MF", zip.entries[1].data}});
  pack::PackageView p = pack::ReadPackage(f.package);
  std::vector<pack::CentralEntry> central = pack::CentralDirectory(p);
  for (const pack::LocalEntry& e : pack::WalkArchive(p)) {
    if (e.name.back() != '/') continue;
    SCOPED_TRACE(e.name);
    EXPECT_EQ(e.method, 0);
    EXPECT_EQ(e.data, "");
    EXPECT_EQ(e.crc32, 0u);
    EXPECT_EQ(e.uncompressedSize, 0u);
  }
  EXPECT_EQ(central[0].compressedSize, 0u);
  EXPECT_EQ(central[0].method, 0);
}

// Names flagged UTF-8, named by a Unicode Path field, or written in UTF-8
// by a Unix zip are stored in code page 437 with the UTF-8 flag cleared.
// Names come out in UTF-8 with bit 11 whichever way the input says they are
// UTF-8, and code page 437 names (no flag, a DOS host) are converted.
TEST(ZipPackage, StoresEveryNameInUtf8WithBit11) {
  Fixture f;
  std::string utf8 = "caf\xC3\xA9.txt";
  std::string unicodePath;
  {
    std::string latin = "cafe.txt";
    uint32_t crc = support::Crc32(latin);
    unicodePath = std::string("\x75\x70", 2) + static_cast<char>(5 + utf8.size()) + '\0' + '\x01';
    for (int i = 0; i < 4; i++) unicodePath += static_cast<char>((crc >> (8 * i)) & 0xFF);
    unicodePath += utf8;
  }
  struct Case {
    const char* label;
    pack::InputEntry entry;
  };
  const Case cases[] = {
      {"flag", {.name = utf8, .data = "x", .flags = 0x0800}},
      {"unicodePathField", {.name = "cafe.txt", .data = "x", .centralExtra = unicodePath}},
      {"unixHost", {.name = utf8, .data = "x", .madeBy = 0x031E}},
      {"codePage437", {.name = "caf\x82.txt", .data = "x"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    pack::InputZip zip;
    zip.entries.push_back(c.entry);
    std::string input = f.dir / "names.zip";
    support::WriteFile(input, pack::MakeZip(zip));
    support::ProcessResult r = f.PackZip(input);
    ASSERT_EQ(r.exitCode, 0) << r.err;
    pack::PackageView p = pack::ReadPackage(f.package);
    std::vector<pack::LocalEntry> local = pack::WalkArchive(p);
    std::vector<pack::CentralEntry> central = pack::CentralDirectory(p);
    ASSERT_EQ(local.size(), 1u);
    EXPECT_EQ(local[0].name, utf8);
    EXPECT_EQ(central[0].name, utf8);
    EXPECT_EQ(local[0].flags & 0x0800, 0x0800);
    EXPECT_EQ(central[0].flags & 0x0800, 0x0800);
    EXPECT_EQ(pack::UnzipNames(f.package), std::vector<std::string>{utf8});
  }
}

// An archive with bytes before it (offsets counted from the archive), a
// comment, and bytes appended after it.
TEST(ZipPackage, AdjustsOffsetsAndKeepsTheComment) {
  Fixture f;
  pack::InputZip zip;
  zip.prefix = support::RandomBytes(777, 3);
  zip.comment = "the archive's comment";
  zip.entries.push_back({.name = "a.txt", .data = support::TextLike(4000, 4)});
  zip.entries.push_back({.name = "dir/", .data = "", .deflate = false});
  zip.entries.push_back({.name = "dir/b.txt", .data = "b", .deflate = false});
  std::string input = f.dir / "shifted.zip";
  support::WriteFile(input, pack::MakeZip(zip));
  ASSERT_EQ(f.PackZip(input).exitCode, 0);
  ExpectWrapped(f.package, {"a.txt", "dir/", "dir/b.txt"}, {{"a.txt", zip.entries[0].data}, {"dir/b.txt", "b"}});
  pack::PackageView p = pack::ReadPackage(f.package);
  std::string comment;
  pack::CentralDirectory(p, &comment);
  EXPECT_EQ(comment, zip.comment);
  EXPECT_EQ(p.config.endRecordOffset + 22 + comment.size(), p.bytes.size());
}

}  // namespace
