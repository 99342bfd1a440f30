// Packages made from a folder: what Info-ZIP and a stub-like walk find in
// them, how files are stored, named and dated.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <ctime>
#include <filesystem>
#include <map>

#include "tests/pack/pack_fixture.h"
#include "tests/support/zip_builder.h"

namespace {

using support::TempDir;

struct Tree {
  TempDir dir;
  std::string stub = dir / "stub";
  std::string input = dir / "in";
  std::map<std::string, std::string> files;  // name in the archive -> content

  Tree() { support::WriteFile(stub, pack::FakeStub(6000, 1234, 7)); }
  void Add(const std::string& name, const std::string& content) {
    support::WriteFile(input + "/" + name, content);
    files[name] = content;
  }
};

// A few hundred files over nested folders: text that deflates, random bytes
// that do not, empty files; an empty folder and one holding only an empty
// folder.
void FillTree(Tree& t) {
  for (int i = 0; i < 300; i++) {
    std::string folder = i % 3 == 0 ? "" : i % 3 == 1 ? "docs/" : "docs/deep/er/";
    std::string name = folder + "file" + std::to_string(i) + (i % 5 == 0 ? ".bin" : ".txt");
    std::string content = i % 5 == 0   ? support::RandomBytes(static_cast<size_t>(i) * 37, i)
                          : i % 7 == 0 ? std::string()
                                       : support::TextLike(static_cast<size_t>(i) * 211, i);
    t.Add(name, content);
  }
  support::MakeDirs(t.input + "/empty");
  support::MakeDirs(t.input + "/outer/inner");
}

TEST(FolderPackage, ListsEveryNameAndHoldsEveryFileIntact) {
  Tree t;
  FillTree(t);
  std::string package = t.dir / "out.exe";
  support::ProcessResult r = pack::Pack({"--stub", t.stub, "-o", package, t.input});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.err, "");

  support::ProcessResult test = pack::RunTool("unzip", {"-t", package});
  EXPECT_EQ(test.exitCode, 0) << test.out << test.err;

  std::vector<std::string> expected;
  for (const auto& [name, content] : t.files) expected.push_back(name);
  expected.push_back("empty/");
  expected.push_back("outer/inner/");
  std::sort(expected.begin(), expected.end());
  std::vector<std::string> listed = pack::UnzipNames(package);
  std::sort(listed.begin(), listed.end());
  EXPECT_EQ(listed, expected);

  pack::PackageView p = pack::ReadPackage(package);
  std::vector<pack::LocalEntry> entries = pack::WalkArchive(p);
  ASSERT_EQ(entries.size(), expected.size());
  int stored = 0;
  int deflated = 0;
  for (const pack::LocalEntry& e : entries) {
    SCOPED_TRACE(e.name);
    EXPECT_EQ(e.flags & 0x0008, 0) << "no data descriptors";
    if (e.name.back() == '/') {
      EXPECT_TRUE(e.data.empty());
      continue;
    }
    const std::string& content = t.files.at(e.name);
    EXPECT_EQ(e.Content(), content);
    EXPECT_EQ(e.crc32, support::Crc32(content));
    EXPECT_EQ(e.uncompressedSize, content.size());
    // Stored exactly when deflating would not have made it smaller.
    if (e.method == 0) {
      stored++;
      EXPECT_GE(support::RawDeflate(content, 9).size(), content.size());
    } else {
      deflated++;
      EXPECT_EQ(e.method, 8);
      EXPECT_LT(e.data.size(), content.size());
    }
  }
  EXPECT_GT(stored, 50);
  EXPECT_GT(deflated, 100);

  // The local entries and the central directory agree, in the same order.
  std::vector<pack::CentralEntry> central = pack::CentralDirectory(p);
  ASSERT_EQ(central.size(), entries.size());
  for (size_t i = 0; i < central.size(); i++) {
    EXPECT_EQ(central[i].name, entries[i].name);
    EXPECT_EQ(central[i].crc32, entries[i].crc32);
    EXPECT_EQ(central[i].compressedSize, entries[i].data.size());
  }
}

TEST(FolderPackage, LevelZeroStoresEveryFile) {
  Tree t;
  t.Add("a.txt", support::TextLike(50000, 1));
  t.Add("sub/b.txt", support::TextLike(20000, 2));
  std::string package = t.dir / "out.exe";
  support::ProcessResult r = pack::Pack({"--stub", t.stub, "-0", "-o", package, t.input});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(pack::RunTool("unzip", {"-t", package}).exitCode, 0);
  for (const pack::LocalEntry& e : pack::WalkArchive(pack::ReadPackage(package))) {
    EXPECT_EQ(e.method, 0) << e.name;
    EXPECT_EQ(e.data, t.files.at(e.name));
  }
}

TEST(FolderPackage, SameInputGivesTheSameBytesAndTheRunBit) {
  Tree t;
  FillTree(t);
  std::string first = t.dir / "first.exe";
  std::string second = t.dir / "second.exe";
  ASSERT_EQ(pack::Pack({"--stub", t.stub, "-o", first, t.input}).exitCode, 0);
  ASSERT_EQ(pack::Pack({"--stub", t.stub, "-o", second, t.input}).exitCode, 0);
  EXPECT_TRUE(support::ReadFile(first) == support::ReadFile(second));

  mode_t mask = umask(0);
  umask(mask);
  struct stat st;
  ASSERT_EQ(stat(first.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0777 & ~mask);
}

// Names are stored in code page 437; unzip tools still show them in full.
// Names in any script are stored as UTF-8; those that are not plain ASCII
// carry bit 11, so other unzip programs show them right.
TEST(FolderPackage, StoresNamesInUtf8WithBit11) {
  Tree t;
  const std::vector<std::string> names = {
      "caf\xC3\xA9/\xC3\x84rger \xC3\x9F \xE2\x82\xAC.txt",     // café/Ärger ß €.txt
      "\xE4\xB8\xAD\xE6\x96\x87/\xE6\x97\xA5\xE6\x9C\xAC.txt",  // 中文/日本.txt
      "\xF0\x9F\x98\x80.txt",                                   // 😀.txt
      "plain.txt",
  };
  for (const std::string& name : names) t.Add(name, name);
  std::string package = t.dir / "out.exe";
  support::ProcessResult r = pack::Pack({"--stub", t.stub, "-o", package, t.input});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  std::vector<pack::LocalEntry> local = pack::WalkArchive(pack::ReadPackage(package));
  std::vector<pack::CentralEntry> central = pack::CentralDirectory(pack::ReadPackage(package));
  ASSERT_EQ(local.size(), central.size());
  std::vector<std::string> files;
  for (size_t i = 0; i < local.size(); i++) {
    SCOPED_TRACE(local[i].name);
    EXPECT_EQ(local[i].name, central[i].name);
    bool ascii = true;
    for (char c : local[i].name) ascii = ascii && static_cast<unsigned char>(c) < 0x80;
    EXPECT_EQ(local[i].flags & 0x0800, ascii ? 0 : 0x0800);
    EXPECT_EQ(central[i].flags & 0x0800, ascii ? 0 : 0x0800);
    if (local[i].name.back() != '/') files.push_back(local[i].name);
  }
  std::vector<std::string> expected = names;
  std::sort(expected.begin(), expected.end());
  std::sort(files.begin(), files.end());
  EXPECT_EQ(files, expected);
  std::vector<std::string> listed;
  for (const std::string& n : pack::UnzipNames(package)) {
    if (n.back() != '/') listed.push_back(n);
  }
  std::sort(listed.begin(), listed.end());
  EXPECT_EQ(listed, expected);
}

TEST(FolderPackage, DatesAreLocalDosTimeWithinTheFormatsRange) {
  struct Case {
    const char* name;
    int year, month, day, hour, minute, second;
    uint16_t date, time;
  };
  const Case cases[] = {
      {"plain", 2001, 2, 3, 4, 5, 7, support::DosDate(2001, 2, 3), support::DosTime(4, 5, 6)},
      {"before1980", 1975, 6, 1, 12, 0, 0, support::DosDate(1980, 1, 1), support::DosTime(0, 0, 0)},
      {"after2107", 2150, 1, 1, 0, 0, 0, support::DosDate(2107, 12, 31), support::DosTime(23, 59, 58)},
  };
  Tree t;
  for (const Case& c : cases) {
    t.Add(c.name, c.name);
    std::tm tm = {};
    tm.tm_year = c.year - 1900;
    tm.tm_mon = c.month - 1;
    tm.tm_mday = c.day;
    tm.tm_hour = c.hour;
    tm.tm_min = c.minute;
    tm.tm_sec = c.second;
    tm.tm_isdst = -1;
    struct timespec times[2];
    times[0].tv_sec = times[1].tv_sec = std::mktime(&tm);
    times[0].tv_nsec = times[1].tv_nsec = 0;
    ASSERT_EQ(utimensat(AT_FDCWD, (t.input + "/" + c.name).c_str(), times, 0), 0);
  }
  std::string package = t.dir / "out.exe";
  ASSERT_EQ(pack::Pack({"--stub", t.stub, "-o", package, t.input}).exitCode, 0);
  std::map<std::string, pack::LocalEntry> byName;
  for (const pack::LocalEntry& e : pack::WalkArchive(pack::ReadPackage(package))) byName[e.name] = e;
  for (const Case& c : cases) {
    EXPECT_EQ(byName[c.name].modDate, c.date) << c.name;
    EXPECT_EQ(byName[c.name].modTime, c.time) << c.name;
  }
}

// A link to a file inside the input is packed as that file, under the
// link's name; the file it leads to is packed as well.
TEST(FolderPackage, LinksToFilesInsideArePackedAsThoseFiles) {
  Tree t;
  t.Add("real/data.txt", "data");
  ASSERT_EQ(symlink("real/data.txt", (t.input + "/file-link.txt").c_str()), 0);
  ASSERT_EQ(symlink("../file-link.txt", (t.input + "/real/chained").c_str()), 0);
  std::string package = t.dir / "out.exe";
  support::ProcessResult r = pack::Pack({"--stub", t.stub, "-o", package, t.input});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  std::map<std::string, std::string> contents;
  for (const pack::LocalEntry& e : pack::WalkArchive(pack::ReadPackage(package))) contents[e.name] = e.Content();
  std::map<std::string, std::string> expected{
      {"file-link.txt", "data"}, {"real/chained", "data"}, {"real/data.txt", "data"}};
  EXPECT_EQ(contents, expected);
}

// A package written into the folder it packs leaves out the older package
// it replaces, and no temporary file stays behind.
TEST(FolderPackage, PackageInsideItsInputIsLeftOut) {
  Tree t;
  t.Add("a.txt", "a");
  std::string package = t.input + "/setup.exe";
  ASSERT_EQ(pack::Pack({"--stub", t.stub, "-o", package, t.input}).exitCode, 0);
  ASSERT_EQ(pack::Pack({"--stub", t.stub, "-o", package, t.input}).exitCode, 0);
  EXPECT_EQ(pack::UnzipNames(package), std::vector<std::string>{"a.txt"});
  std::vector<std::string> left;
  for (const auto& e : std::filesystem::directory_iterator(t.input)) left.push_back(e.path().filename());
  std::sort(left.begin(), left.end());
  EXPECT_EQ(left, (std::vector<std::string>{"a.txt", "setup.exe"}));
}

// The temporary file beside the package must fit the file system's limit
// on a name, however long the package's own name is.
TEST(FolderPackage, PackageOfTheLongestNameIsWritten) {
  Tree t;
  t.Add("a.txt", "a");
  for (size_t length : {236, 255}) {
    std::string package = t.dir / std::string(length - 4, 'p') + ".exe";
    support::ProcessResult r = pack::Pack({"--stub", t.stub, "-o", package, t.input});
    ASSERT_EQ(r.exitCode, 0) << length << ": " << r.err;
    EXPECT_EQ(pack::UnzipNames(package), std::vector<std::string>{"a.txt"});
  }
  std::vector<std::string> left;
  for (const auto& e : std::filesystem::directory_iterator(t.dir.path())) left.push_back(e.path().filename());
  EXPECT_EQ(left.size(), 4u) << "stub, input and the two packages, no temporary file";
}

}  // namespace
