// Extraction runs end to end in-process: what lands on disk, with which
// dates, and how the walk treats the records it meets.
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "base/abort.h"
#include "base/config_block.h"
#include "base/state.h"
#include "tests/engine/engine_fixture.h"

using support::ZipEntry;

namespace {

int64_t ModifiedTime(const std::string& path) {
  struct stat st;
  if (stat(path.c_str(), &st) != 0) return -1;
  return st.st_mtime;
}

}  // namespace

TEST_F(EngineTest, StoredAndDeflatedEntriesArriveExactlyWithTheirDates) {
  std::string big = support::TextLike(300000, 1);
  std::string random = support::RandomBytes(70000, 2);
  std::vector<ZipEntry> entries = {
      {.name = "a.txt", .data = "hello\n", .method = 0},
      {.name = "dir/sub/big.txt", .data = big, .modTime = support::DosTime(23, 59, 58),
       .modDate = support::DosDate(2001, 2, 3)},
      {.name = "dir/random.bin", .data = random, .method = 0},
      {.name = "empty", .data = "", .method = 8, .compressed = std::string()},
      // Exactly one output buffer, and one byte more.
      {.name = "2048", .data = std::string(2048, 'x'), .method = 0},
      {.name = "2049", .data = std::string(2049, 'y'), .method = 0},
  };
  ASSERT_TRUE(Start(MakePackage(entries)));
  EXPECT_EQ(Unzip(out), 0);
  EXPECT_EQ(state.extractedCount, entries.size());
  for (const ZipEntry& e : entries) {
    SCOPED_TRACE(e.name);
    EXPECT_EQ(support::ReadFile(out + "/" + e.name), e.data);
    EXPECT_EQ(ModifiedTime(out + "/" + e.name), support::LocalTimeOfDos(e.modDate, e.modTime));
  }
  EXPECT_EQ(state.outputFile, 0);
  EXPECT_TRUE(platform_test::Boxes().empty());
  EXPECT_EQ(platform_test::CurrentCursor(), state.arrowCursor);
}

TEST_F(EngineTest, RecordsTheWalkPassesOver) {
  // A spanning marker before the first entry, folder entries (their folders
  // made, not counted), a data descriptor (skipped unread), an extra field
  // that is no row of subfields, an archive comment.
  std::vector<ZipEntry> entries = {
      {.name = "folder/", .data = "", .method = 0},
      {.name = "folder2/sub\\", .data = "", .method = 0},
      // Longer than any name the stub takes: a folder entry is turned away
      // as a file would be.
      {.name = std::string(299, 'f') + "/", .data = "", .method = 0},
      {.name = "streamed.txt", .data = "described", .descriptor = true},
      {.name = "last.txt", .data = "last", .method = 0, .extra = std::string(40, 'E')},
  };
  std::string package = MakePackage(entries);
  std::string bytes = support::ReadFile(package);
  size_t archive = bytes.find("PK\x03\x04");
  bytes.insert(archive, "PK00");
  support::WriteFile(package, bytes);
  configBlock.endRecordOffset = 0;  // the marker moved the end record
  ASSERT_TRUE(Start(package));
  EXPECT_EQ(Unzip(out), 0);
  EXPECT_EQ(state.extractedCount, 2);
  // The notice names what of it the buffer holds.
  EXPECT_EQ(BoxTexts(), std::vector<std::string>{"File " + std::string(ENTRY_PATH_SIZE - 1, 'f') +
                                                 " has a name too long to unzip.  Skipping ..."});
  EXPECT_TRUE(std::filesystem::is_directory(out + "/folder"));
  EXPECT_TRUE(std::filesystem::is_directory(out + "/folder2/sub"));
  EXPECT_EQ(support::ReadFile(out + "/streamed.txt"), "described");
  EXPECT_EQ(support::ReadFile(out + "/last.txt"), "last");
}

TEST_F(EngineTest, AnArchiveOfOnlyAnEndRecordUnzipsNothing) {
  ASSERT_TRUE(Start(MakePackage({})));
  EXPECT_EQ(Unzip(out), 0);
  EXPECT_EQ(state.extractedCount, 0);
}

TEST_F(EngineTest, TheRunCountsPast65535Files) {
  std::vector<ZipEntry> entries(65537);
  for (size_t i = 0; i < entries.size(); i++) {
    entries[i] = {.name = std::to_string(i / 1000) + "/" + std::to_string(i), .data = "", .method = 0};
  }
  ASSERT_TRUE(Start(MakePackage(entries)));
  EXPECT_EQ(Unzip(out), 0);
  EXPECT_EQ(state.extractedCount, 65537u);
  EXPECT_TRUE(support::FileExists(out + "/65/65536"));
}

TEST_F(EngineTest, EntriesAreExtractedInLocalHeaderOrder) {
  // Two entries with the same name: the later one in the file wins.
  ASSERT_TRUE(Start(MakePackage({{.name = "same", .data = "first"}, {.name = "same", .data = "second"}})));
  EXPECT_EQ(Unzip(out, /*overwrite=*/true), 0);
  EXPECT_EQ(support::ReadFile(out + "/same"), "second");
}

TEST_F(EngineTest, ASecondRunWalksTheArchiveAgainFromItsStart) {
  ASSERT_TRUE(Start(MakePackage({{.name = "x", .data = "1"}, {.name = "y", .data = "2"}})));
  EXPECT_EQ(Unzip(out), 0);
  EXPECT_EQ(Unzip(dir / "again"), 0);
  EXPECT_EQ(state.extractedCount, 2);
  EXPECT_EQ(support::ReadFile(dir / "again/y"), "2");
}

TEST_F(EngineTest, AnEmptyEntryGetsItsDateWhateverItsMethod) {
  ZipEntry entry{.name = "odd", .data = "", .method = 6, .modTime = support::DosTime(8, 30, 0),
                 .modDate = support::DosDate(1999, 12, 31), .compressed = std::string()};
  ASSERT_TRUE(Start(MakePackage({entry})));
  EXPECT_EQ(Unzip(out), 0);
  EXPECT_EQ(support::ReadFile(out + "/odd"), "");
  EXPECT_EQ(ModifiedTime(out + "/odd"), support::LocalTimeOfDos(entry.modDate, entry.modTime));
}

TEST_F(EngineTest, WithoutAnUnzipFolderNamesAreRelativeToTheCurrentFolder) {
  ASSERT_TRUE(Start(MakePackage({{.name = "rel/file.txt", .data = "here"}})));
  std::string cwd = dir / "cwd";
  support::MakeDirs(cwd);
  char previous[4096];
  ASSERT_NE(getcwd(previous, sizeof previous), nullptr);
  ASSERT_EQ(chdir(cwd.c_str()), 0);
  uint16_t code = Unzip("");
  ASSERT_EQ(chdir(previous), 0);
  EXPECT_EQ(code, 0);
  EXPECT_EQ(support::ReadFile(cwd + "/rel/file.txt"), "here");
}
