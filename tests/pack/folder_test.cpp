// Packages made from a folder: what Info-ZIP and a stub-like walk find in
// them, how files are stored, named and dated.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <ctime>
#include <filesystem>
#include <functional>
#include <map>
#include <sstream>

#include "tests/pack/pack_fixture.h"
#include "tests/support/zip_builder.h"

namespace {

using support::TempDir;

// A scratch folder holding a fake stub and an input folder, plus a record of what the package
// should contain. Members are initialised in declaration order, so dir exists before stub and
// input take their paths from it.
struct Tree {
  TempDir dir;
  std::string stub = dir / "stub";
  std::string input = dir / "in";
  std::map<std::string, std::string> files;  // name in the archive -> content

  // The stub is 6000 random bytes from seed 7, with its configuration block at offset 1234.
  Tree() { support::WriteFile(stub, pack::FakeStub(6000, 1234, 7)); }
  // The file is written under the input folder, and its content is recorded under the
  // slash-separated name the archive is expected to use, so tests can look entries up by name.
  void Add(const std::string& name, const std::string& content) {
    support::WriteFile(input + "/" + name, content);
    files[name] = content;
  }
};

// A few hundred files over nested folders: text that deflates, random bytes
// that do not, empty files; an empty folder and one holding only an empty
// folder.
void FillTree(Tree& t) {
  // For each i, i%3 picks the folder. If i%5==0 the file is a .bin of i*37 random bytes; otherwise
  // i%7==0 makes it an empty .txt, and the rest get i*211 bytes of text. For i=14 that gives
  // docs/deep/er/file14.txt, empty. Of the 300 files, 60 are .bin (i=0 among them, with no bytes),
  // 34 are empty .txt and 206 are text.
  for (int i = 0; i < 300; i++) {
    std::string folder = i % 3 == 0 ? "" : i % 3 == 1 ? "docs/" : "docs/deep/er/";
    std::string name = folder + "file" + std::to_string(i) + (i % 5 == 0 ? ".bin" : ".txt");
    std::string content = i % 5 == 0   ? support::RandomBytes(static_cast<size_t>(i) * 37, i)
                          : i % 7 == 0 ? std::string()
                                       : support::TextLike(static_cast<size_t>(i) * 211, i);
    t.Add(name, content);
  }
  // Neither folder holds a file, so only entries of their own can make them appear in the package.
  support::MakeDirs(t.input + "/empty");
  support::MakeDirs(t.input + "/outer/inner");
}

TEST(FolderPackage, ListsEveryNameAndHoldsEveryFileIntact) {
  Tree t;
  FillTree(t);
  std::string package = t.dir / "out.exe";
  support::ProcessResult r = pack::Pack({"--stub", t.stub, "-o", package, t.input});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  // On success the packer must write nothing to its error stream, warnings included.
  EXPECT_EQ(r.err, "");

  // unzip -t checks every entry's CRC and structure on its own, apart from the walk below.
  support::ProcessResult test = pack::RunTool("unzip", {"-t", package});
  EXPECT_EQ(test.exitCode, 0) << test.out << test.err;

  // Every folder has an entry of its own, which carries its mode.
  std::vector<std::string> expected{"docs/", "docs/deep/", "docs/deep/er/", "empty/", "outer/", "outer/inner/"};
  // The input folder itself gets no entry; every name is relative to it.
  for (const auto& [name, content] : t.files) expected.push_back(name);
  std::sort(expected.begin(), expected.end());
  // unzip lists names in archive order, so both lists are sorted before they are compared.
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
    // A set bit 3 would mean the CRC and sizes follow the data instead of sitting in the header.
    EXPECT_EQ(e.flags & 0x0008, 0) << "no data descriptors";
    // A folder entry's name ends in '/', and the entry carries no data.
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
      // Level 9 is the yardstick: a stored file must not shrink under it. The empty files and the
      // random .bin files are expected here.
      EXPECT_GE(support::RawDeflate(content, 9).size(), content.size());
    } else {
      deflated++;
      EXPECT_EQ(e.method, 8);
      // A deflated entry must be strictly smaller than its content.
      EXPECT_LT(e.data.size(), content.size());
    }
  }
  // Both thresholds sit below what FillTree supplies (94 empty or random files, 206 text files),
  // so the checks show that both methods are in use.
  EXPECT_GT(stored, 50);
  EXPECT_GT(deflated, 100);

  // The local entries and the central directory agree, in the same order.
  std::vector<pack::CentralEntry> central = pack::CentralDirectory(p);
  ASSERT_EQ(central.size(), entries.size());
  // The same index must name the same entry in both lists. The central compressed size must equal
  // the number of data bytes found after the local header.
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
  // "-0" forces storing, even for text that would deflate well.
  support::ProcessResult r = pack::Pack({"--stub", t.stub, "-0", "-o", package, t.input});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(pack::RunTool("unzip", {"-t", package}).exitCode, 0);
  for (const pack::LocalEntry& e : pack::WalkArchive(pack::ReadPackage(package))) {
    EXPECT_EQ(e.method, 0) << e.name;
    // Stored data must equal the content byte for byte; folders hold nothing.
    EXPECT_EQ(e.data, e.name.back() == '/' ? "" : t.files.at(e.name));
  }
}

TEST(FolderPackage, SameInputGivesTheSameBytesAndTheRunBit) {
  Tree t;
  FillTree(t);
  std::string first = t.dir / "first.exe";
  std::string second = t.dir / "second.exe";
  ASSERT_EQ(pack::Pack({"--stub", t.stub, "-o", first, t.input}).exitCode, 0);
  ASSERT_EQ(pack::Pack({"--stub", t.stub, "-o", second, t.input}).exitCode, 0);
  // The same input must give byte-identical packages, so nothing that varies between runs may
  // reach the output.
  EXPECT_TRUE(support::ReadFile(first) == support::ReadFile(second));

  // The umask can only be read by setting it, so it is set to 0 and put back at once.
  mode_t mask = umask(0);
  umask(mask);
  struct stat st;
  ASSERT_EQ(stat(first.c_str(), &st), 0);
  // The package must get read, write and run bits for everyone, less what the umask removes: with
  // umask 022 that is 0755.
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
  // Each file's content is its own name, so a mix-up between files would show in the content too.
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
    // A name is ASCII only if every byte is below 0x80; every byte of a UTF-8 multibyte sequence
    // is 0x80 or more.
    for (char c : local[i].name) ascii = ascii && static_cast<unsigned char>(c) < 0x80;
    // Bit 11 must be set, or left clear, the same way in both the local and the central record.
    EXPECT_EQ(local[i].flags & 0x0800, ascii ? 0 : 0x0800);
    EXPECT_EQ(central[i].flags & 0x0800, ascii ? 0 : 0x0800);
    if (local[i].name.back() != '/') files.push_back(local[i].name);
  }
  std::vector<std::string> expected = names;
  std::sort(expected.begin(), expected.end());
  std::sort(files.begin(), files.end());
  EXPECT_EQ(files, expected);
  std::vector<std::string> listed;
  // Folder names are dropped so that only files are compared with the names written.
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
  // DOS time keeps seconds halved, so 04:05:07 becomes 3 two-second steps and reads back as
  // 04:05:06. A time before 1980 clamps to the format's first moment, and one after 2107 clamps to
  // its last, 2107-12-31 23:59:58.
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
    // A tm_isdst of -1 lets mktime decide whether daylight saving applies, so the stamp matches
    // the local wall-clock time the packer is expected to record.
    tm.tm_isdst = -1;
    struct timespec times[2];
    // Access and modification times are both set to the same whole second.
    times[0].tv_sec = times[1].tv_sec = std::mktime(&tm);
    times[0].tv_nsec = times[1].tv_nsec = 0;
    ASSERT_EQ(utimensat(AT_FDCWD, (t.input + "/" + c.name).c_str(), times, 0), 0);
  }
  std::string package = t.dir / "out.exe";
  ASSERT_EQ(pack::Pack({"--stub", t.stub, "-o", package, t.input}).exitCode, 0);
  std::map<std::string, pack::LocalEntry> byName;
  for (const pack::LocalEntry& e : pack::WalkArchive(pack::ReadPackage(package))) byName[e.name] = e;
  for (const Case& c : cases) {
    // A missing entry would be default-constructed here and fail on its zero date.
    EXPECT_EQ(byName[c.name].modDate, c.date) << c.name;
    EXPECT_EQ(byName[c.name].modTime, c.time) << c.name;
  }
}

// Modes and links are recorded as Info-ZIP's zip -y records them (made by
// Unix, the mode in the external attributes), and every local header
// repeats the mode in the field the stub reads.
TEST(FolderPackage, ModesAndLinksAreRecordedAsZipRecordsThem) {
  Tree t;
  t.Add("bin/run.sh", "#!/bin/sh\necho run\n");
  t.Add("ro/readme.txt", "read only");
  t.Add("private.txt", "private");
  support::MakeDirs(t.input + "/empty");
  // Each file gets a different mode, read-only and private among them, and the empty folder gets
  // 0750, so each must be carried over as it is.
  chmod((t.input + "/bin/run.sh").c_str(), 0755);
  chmod((t.input + "/ro/readme.txt").c_str(), 0444);
  chmod((t.input + "/private.txt").c_str(), 0600);
  chmod((t.input + "/empty").c_str(), 0750);
  // A relative link, an absolute one outside the tree, a dangling one and a link to a folder: all
  // four must be recorded as links, not followed.
  ASSERT_EQ(symlink("run.sh", (t.input + "/bin/relative").c_str()), 0);
  ASSERT_EQ(symlink("/etc/hostname", (t.input + "/absolute").c_str()), 0);
  ASSERT_EQ(symlink("nowhere", (t.input + "/dangling").c_str()), 0);
  ASSERT_EQ(symlink("bin", (t.input + "/folder-link").c_str()), 0);
  std::string package = t.dir / "out.exe";
  support::ProcessResult r = pack::Pack({"--stub", t.stub, "-o", package, t.input});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  std::string zip = t.dir / "zip.zip";
  // The reference archive is made by zip in the input folder itself, with -r to recurse and -y to
  // store links as links, so its names match ours.
  ASSERT_EQ(pack::RunTool("zip", {"-q", "-r", "-y", zip, "."}, t.input).exitCode, 0);

  // zipinfo's permission, version and host columns, by name.
  auto Columns = [](const std::string& archive) {
    std::map<std::string, std::string> columns;
    std::stringstream lines(pack::RunTool("zipinfo", {archive}).out);
    for (std::string line; std::getline(lines, line);) {
      std::stringstream words(line);
      std::string mode, version, host, size, kind, method, date, time, name;
      words >> mode >> version >> host >> size >> kind >> method >> date >> time;
      std::getline(words >> std::ws, name);
      // Header and total lines have no ten-character permission string and are skipped. A line
      // such as "-rwxr-xr-x 3.0 unx 19 tx stor ... bin/run.sh" maps bin/run.sh to "-rwxr-xr-x 3.0
      // unx".
      if (name.empty() || mode.size() != 10) continue;
      columns[name] = mode + " " + version + " " + host;
    }
    return columns;
  };
  std::map<std::string, std::string> ours = Columns(package);
  // Every entry must match what zip -y produced.
  EXPECT_EQ(ours, Columns(zip));
  EXPECT_EQ(ours["bin/run.sh"], "-rwxr-xr-x 3.0 unx");
  EXPECT_EQ(ours["absolute"], "lrwxrwxrwx 3.0 unx");
  EXPECT_EQ(ours["empty/"], "drwxr-x--- 3.0 unx");

  pack::PackageView p = pack::ReadPackage(package);
  std::vector<pack::CentralEntry> central = pack::CentralDirectory(p);
  std::vector<pack::LocalEntry> local = pack::WalkArchive(p);
  ASSERT_EQ(local.size(), central.size());
  std::map<std::string, std::string> targets;
  for (size_t i = 0; i < local.size(); i++) {
    SCOPED_TRACE(local[i].name);
    // The Unix mode sits in the high 16 bits of the external attributes.
    uint16_t mode = static_cast<uint16_t>(central[i].externalAttributes >> 16);
    // The field is the two header bytes "KX", a 16-bit little-endian size of 2, then the mode, low
    // byte first. For 0100755 (0x81ED) the mode bytes are 0xED and then 0x81.
    std::string field = std::string("KX\x02", 3) + '\0' + static_cast<char>(mode & 0xFF) + static_cast<char>(mode >> 8);
    EXPECT_NE(local[i].extra.find(field), std::string::npos) << "the mode field of the local header";
    // S_IFMT masks the file type, and 0120000 is a link; a link entry's data is its target path.
    if ((mode & 0170000) == 0120000) targets[local[i].name] = local[i].Content();
  }
  // Targets are kept as they were written, relative or absolute, dangling ones included.
  EXPECT_EQ(targets, (std::map<std::string, std::string>{{"absolute", "/etc/hostname"},
                                                         {"bin/relative", "run.sh"},
                                                         {"dangling", "nowhere"},
                                                         {"folder-link", "bin"}}));
}

// What a tree holds, name by name: a file's mode and content, a folder's
// mode, a link's target.
std::map<std::string, std::string> Snapshot(const std::string& root) {
  std::map<std::string, std::string> out;
  // recursive_directory_iterator does not descend into folder links by default, so a link to a
  // folder is recorded only as a link.
  for (const auto& e : std::filesystem::recursive_directory_iterator(root)) {
    std::string name = std::filesystem::relative(e.path(), root);
    struct stat st;
    // lstat describes a link itself rather than its target; an entry that cannot be read is
    // skipped.
    if (lstat(e.path().c_str(), &st) != 0) continue;
    char mode[8];
    // Permission bits, setuid, setgid and sticky included, as four octal digits and a space, as in
    // "0755 ".
    std::snprintf(mode, sizeof mode, "%04o ", static_cast<unsigned>(st.st_mode & 07777));
    if (S_ISLNK(st.st_mode)) {
      // A link is described only by its target; its own mode is left out.
      out[name] = "-> " + std::filesystem::read_symlink(e.path()).string();
    } else {
      // For example, notes.txt becomes "0640 notes", and a folder becomes "0700 folder".
      out[name] = mode + (S_ISDIR(st.st_mode) ? std::string("folder") : support::ReadFile(e.path()));
    }
  }
  return out;
}

// unzip, bsdtar and 7-Zip take modes and links from the central records and
// pass over the local mode field: a package whose mode fields all say
// something else unzips the same, without a word from any of them.
TEST(FolderPackage, OtherUnzipProgramsRestoreModesAndLinksAndPassOverTheModeField) {
  Tree t;
  t.Add("bin/run.sh", "#!/bin/sh\necho run\n");
  t.Add("notes.txt", "notes");
  support::MakeDirs(t.input + "/empty");
  chmod((t.input + "/bin/run.sh").c_str(), 0755);
  chmod((t.input + "/notes.txt").c_str(), 0640);
  chmod((t.input + "/empty").c_str(), 0700);
  ASSERT_EQ(symlink("run.sh", (t.input + "/bin/relative").c_str()), 0);
  ASSERT_EQ(symlink("nowhere", (t.input + "/dangling").c_str()), 0);
  std::string package = t.dir / "out.exe";
  ASSERT_EQ(pack::Pack({"--stub", t.stub, "-o", package, t.input}).exitCode, 0);
  // The same package with every mode field saying 0100000 (a file no one may
  // read, write or run).
  std::string bytes = support::ReadFile(package);
  int changed = 0;
  // Each match is followed by the two mode bytes. Writing 0x00 and 0x80 makes them 0x8000, which
  // is 0100000. The search resumes past the four matched bytes.
  for (size_t at = 0; (at = bytes.find(std::string("KX\x02\0", 4), at)) != std::string::npos; at += 4) {
    bytes[at + 4] = 0;
    bytes[at + 5] = static_cast<char>(0x80);
    changed++;
  }
  // Six entries: bin/, bin/run.sh, notes.txt, empty/, bin/relative and dangling. Six matches means
  // each local header was rewritten and no other bytes matched.
  EXPECT_EQ(changed, 6);
  std::string altered = t.dir / "altered.exe";
  support::WriteFile(altered, bytes);

  std::map<std::string, std::string> expected = Snapshot(t.input);
  struct Tool {
    const char* name;
    std::function<std::vector<std::string>(const std::string& archive, const std::string& folder)> args;
  };
  const Tool tools[] = {
      {"unzip", [](const std::string& a, const std::string& f) { return std::vector<std::string>{"-q", a, "-d", f}; }},
      {"bsdtar", [](const std::string& a, const std::string& f) { return std::vector<std::string>{"-xf", a, "-C", f}; }},
      {"7zz", [](const std::string& a, const std::string& f) { return std::vector<std::string>{"x", "-bd", "-o" + f, a}; }},
  };
  // The umask is 0 during extraction, so restored modes are exactly the recorded ones. The loop
  // uses only non-fatal checks, so the umask is always put back after it.
  mode_t mask = umask(0);
  for (const Tool& tool : tools) {
    for (const std::string& archive : {package, altered}) {
      SCOPED_TRACE(std::string(tool.name) + " " + archive);
      // Each tool and archive gets its own folder, such as "unzip-altered".
      std::string folder = t.dir / (std::string(tool.name) + (archive == package ? "-plain" : "-altered"));
      support::MakeDirs(folder);
      support::ProcessResult r = pack::RunTool(tool.name, tool.args(archive, folder));
      EXPECT_EQ(r.exitCode, 0) << r.out << r.err;
      EXPECT_EQ(r.err, "");
      // The altered package must unzip just like the plain one, which shows the mode field is
      // ignored.
      EXPECT_EQ(Snapshot(folder), expected);
    }
  }
  umask(mask);
}

// With --follow-links, what a link leads to is packed in its place: a
// file's content, a folder's tree, wherever they are.
TEST(FolderPackage, FollowedLinksArePackedAsWhatTheyLeadTo) {
  Tree t;
  t.Add("real/data.txt", "data");
  // This file lies outside the input folder, reachable only through the absolute link below.
  support::WriteFile(t.dir / "outside/far.txt", "far");
  ASSERT_EQ(symlink("real/data.txt", (t.input + "/file-link.txt").c_str()), 0);
  ASSERT_EQ(symlink("real", (t.input + "/folder-link").c_str()), 0);
  ASSERT_EQ(symlink((t.dir / "outside").c_str(), (t.input + "/out").c_str()), 0);
  std::string package = t.dir / "out.exe";
  support::ProcessResult r = pack::Pack({"--stub", t.stub, "--follow-links", "-o", package, t.input});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  std::map<std::string, std::string> contents;
  for (const pack::LocalEntry& e : pack::WalkArchive(pack::ReadPackage(package))) contents[e.name] = e.Content();
  // Every link appears as what it leads to: file-link.txt as a file, folder-link/ and out/ as
  // folders with their contents. No entry is a link.
  std::map<std::string, std::string> expected{{"file-link.txt", "data"}, {"folder-link/", ""},
                                              {"folder-link/data.txt", "data"}, {"out/", ""},
                                              {"out/far.txt", "far"}, {"real/", ""},
                                              {"real/data.txt", "data"}};
  EXPECT_EQ(contents, expected);
}

// A package written into the folder it packs leaves out the older package
// it replaces, and no temporary file stays behind.
TEST(FolderPackage, PackageInsideItsInputIsLeftOut) {
  Tree t;
  t.Add("a.txt", "a");
  // The package is written inside the very folder being packed.
  std::string package = t.input + "/setup.exe";
  ASSERT_EQ(pack::Pack({"--stub", t.stub, "-o", package, t.input}).exitCode, 0);
  // The second run finds the first package in the folder it walks. It must leave that package out
  // and then replace it.
  ASSERT_EQ(pack::Pack({"--stub", t.stub, "-o", package, t.input}).exitCode, 0);
  EXPECT_EQ(pack::UnzipNames(package), std::vector<std::string>{"a.txt"});
  std::vector<std::string> left;
  for (const auto& e : std::filesystem::directory_iterator(t.input)) left.push_back(e.path().filename());
  std::sort(left.begin(), left.end());
  // The folder holds only the input and the package, with no temporary file left behind.
  EXPECT_EQ(left, (std::vector<std::string>{"a.txt", "setup.exe"}));
}

// The temporary file beside the package must fit the file system's limit
// on a name, however long the package's own name is.
TEST(FolderPackage, PackageOfTheLongestNameIsWritten) {
  Tree t;
  t.Add("a.txt", "a");
  // Full names of 236 and 255 bytes; 255 bytes is the common limit for one name on these file
  // systems.
  for (size_t length : {236, 255}) {
    // That is length-4 letters plus ".exe", so the whole name is exactly length bytes.
    std::string package = t.dir / std::string(length - 4, 'p') + ".exe";
    support::ProcessResult r = pack::Pack({"--stub", t.stub, "-o", package, t.input});
    ASSERT_EQ(r.exitCode, 0) << length << ": " << r.err;
    EXPECT_EQ(pack::UnzipNames(package), std::vector<std::string>{"a.txt"});
  }
  std::vector<std::string> left;
  for (const auto& e : std::filesystem::directory_iterator(t.dir.path())) left.push_back(e.path().filename());
  // The stub, the input folder and the two packages.
  EXPECT_EQ(left.size(), 4u) << "stub, input and the two packages, no temporary file";
}

}  // namespace
