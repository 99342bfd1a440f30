// Every fatal error, made by the real fault: the stop box and its text, the
// abort code, what stays on disk, and the output file closed.
#include <sys/resource.h>
#include <sys/stat.h>

#include <cstdio>
#include <functional>

#include "base/abort.h"
#include "base/config_block.h"
#include "base/state.h"
#include "tests/engine/engine_fixture.h"

using support::ZipEntry;

namespace {

// The one stop box a failed run shows.
void ExpectStopBox(const std::string& text) {
  ASSERT_EQ(platform_test::Boxes().size(), 1u);
  const platform_test::BoxRecord& box = platform_test::Boxes()[0];
  EXPECT_EQ(box.text, text);
  EXPECT_EQ(box.title, "Korvex Self-Extractor");
  EXPECT_EQ(box.style, static_cast<UINT>(MB_OK | MB_ICONSTOP));
}

}  // namespace

class FatalTest : public EngineTest {
 protected:
  // A run that ends with a fatal error: code 2 and the output file closed.
  void ExpectFailedRun(const std::string& text) {
    EXPECT_EQ(Unzip(out), ABORT_FAILED);
    EXPECT_EQ(state.outputFile, 0);
    ExpectStopBox(text);
  }
};

TEST_F(FatalTest, CannotCreateOutputFile) {
  // A folder stands where the file goes: no question is asked, the create fails.
  support::MakeDirs(out + "/taken");
  ASSERT_TRUE(Start(MakePackage({{.name = "before", .data = "ok"}, {.name = "taken", .data = "x"}})));
  ExpectFailedRun("Can't create output file: " + support::DosPath(out) + "\\taken");
  EXPECT_EQ(support::ReadFile(out + "/before"), "ok");
}

TEST_F(FatalTest, UnsupportedMethodLeavesAnEmptyFile) {
  ASSERT_TRUE(Start(MakePackage({{.name = "imploded", .data = "data", .method = 6}})));
  ExpectFailedRun("Unsupported compression method");
  EXPECT_EQ(support::ReadFile(out + "/imploded"), "");
}

TEST_F(FatalTest, BadCrcIsReportedAfterTheFileIsComplete) {
  std::string data = support::TextLike(10000, 3);
  uint32_t actual = support::Crc32(data);
  ZipEntry entry{.name = "damaged.txt", .data = data, .modTime = support::DosTime(10, 0, 0),
                 .modDate = support::DosDate(2010, 10, 10), .crc32 = actual ^ 1};
  ASSERT_TRUE(Start(MakePackage({entry})));
  char expected[300];
  std::snprintf(expected, sizeof expected,
                "ZIP damaged: file %s\\damaged.txt: Bad CRC %08x (should be %08x).  Possible cause: file "
                "transfer error.",
                support::DosPath(out).c_str(), actual, actual ^ 1);
  ExpectFailedRun(expected);
  std::string path = out + "/damaged.txt";
  EXPECT_EQ(support::ReadFile(path), data);
  struct stat st;
  ASSERT_EQ(stat(path.c_str(), &st), 0);
  EXPECT_EQ(st.st_mtime, support::LocalTimeOfDos(entry.modDate, entry.modTime));
}

TEST_F(FatalTest, EncryptedEntryFailsItsCrc) {
  // Only bit 3 of the flags is looked at: encrypted data is taken as plain.
  ZipEntry entry{.name = "secret", .data = "plain text", .method = 0, .flags = 0x0001,
                 .compressed = std::string("\x13\x57\x9a\xbc\xde\xf0\x11\x22\x33\x44", 10)};
  ASSERT_TRUE(Start(MakePackage({entry})));
  EXPECT_EQ(Unzip(out), ABORT_FAILED);
  ASSERT_EQ(BoxTexts().size(), 1u);
  EXPECT_EQ(BoxTexts()[0].rfind("ZIP damaged: file ", 0), 0u);
}

TEST_F(FatalTest, UnknownRecordSignature) {
  // Archive offset 0: the walk meets the stub where it expects a record.
  MakePackage({{.name = "a", .data = "a"}}, {.stub = "MZ" + std::string(100, '\0'), .endCheck = false});
  configBlock.archiveOffset = 0;
  ASSERT_TRUE(Start(dir / "package.exe"));
  ExpectFailedRun("Invalid ZIP header.  Possible cause: file transfer error.");
}

TEST_F(FatalTest, AFolderEntryWithDataLeavesTheWalkInsideIt) {
  ASSERT_TRUE(Start(MakePackage({{.name = "dir/", .data = "not a record", .method = 0}})));
  ExpectFailedRun("Invalid ZIP header.  Possible cause: file transfer error.");
}

TEST_F(FatalTest, FolderThatCannotBeMade) {
  // A file stands where a folder of the path must go.
  support::WriteFile(out + "/file", "");
  ASSERT_TRUE(Start(MakePackage({{.name = "file/sub/x.txt", .data = "x"}})));
  ExpectFailedRun("Could not create \"" + support::DosPath(out) + "\\file\\sub\" - aborting unzip operation");
}

TEST_F(FatalTest, WriteFailsWhenTheFileSizeLimitIsReached) {
  std::string data = support::RandomBytes(300000, 4);
  ASSERT_TRUE(Start(MakePackage({{.name = "big.bin", .data = data, .method = 0}})));
  struct rlimit previous;
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &previous), 0);
  struct rlimit limited = previous;
  limited.rlim_cur = 100000;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limited), 0);
  uint16_t code = Unzip(out);
  setrlimit(RLIMIT_FSIZE, &previous);
  EXPECT_EQ(code, ABORT_FAILED);
  ExpectStopBox("Error writing to " + support::DosPath(out) + "\\big.bin.  Possible cause: disk full.");
  EXPECT_EQ(state.outputFile, 0);
  // The partial file stays, as far as it was written.
  std::string left = support::ReadFile(out + "/big.bin");
  EXPECT_LE(left.size(), 100000u);
  EXPECT_EQ(left, data.substr(0, left.size()));
}

TEST_F(FatalTest, ReadFailsOnATruncatedArchive) {
  std::string data = support::RandomBytes(50000, 5);
  std::string package = MakePackage({{.name = "cut.bin", .data = data, .method = 0}}, {.endCheck = false});
  std::string bytes = support::ReadFile(package);
  support::WriteFile(package, bytes.substr(0, bytes.size() - 30000));
  ASSERT_TRUE(Start(package));
  ExpectFailedRun("Error reading " + package + ".  Possible cause: bad disk or file transfer error.");
  // The file being written stays, closed.
  EXPECT_GT(support::ReadFile(out + "/cut.bin").size(), 0u);
}

TEST_F(FatalTest, SeekToTheArchiveFails) {
  // Offsets no seek can reach; the refused seek's -1 is 0xFFFFFFFF in 32 bits.
  for (uint32_t offset : {0x80000000u, 0xFFFFFFFFu}) {
    SCOPED_TRACE(offset);
    TearDown();
    SetUp();
    ASSERT_TRUE(Start(MakePackage({{.name = "a", .data = "a"}})));
    configBlock.archiveOffset = offset;
    ExpectFailedRun("I/O error on file.  Possible cause: file transfer error.");
    EXPECT_FALSE(support::FileExists(out));
  }
}

TEST_F(FatalTest, DataTheDecoderGivesUpOnIsABadCrcWhateverTheHeaderSays) {
  // Block type 3 at once: nothing decodes, and the CRC of nothing is the
  // header's 0.
  ASSERT_TRUE(Start(MakePackage({{.name = "bad", .data = "", .compressed = std::string("\xff\xff\xff\xff", 4)},
                                 {.name = "after", .data = "never"}})));
  ExpectFailedRun("ZIP damaged: file " + support::DosPath(out) +
                  "\\bad: Bad CRC 00000000 (should be 00000000).  Possible cause: file transfer error.");
  EXPECT_FALSE(support::FileExists(out + "/after"));
}

TEST_F(FatalTest, SkippingTheLargestSizeOnlyEverMovesForward) {
  // A skipped entry claiming 4 GB - 1 bytes of data: the walk runs off the
  // end of the package and stops there.
  ASSERT_TRUE(Start(MakePackage({{.name = "../x", .data = "evil", .method = 0, .compressedSize = 0xFFFFFFFF},
                                 {.name = "after", .data = "never"}},
                                {.endCheck = false})));
  EXPECT_EQ(Unzip(out), ABORT_FAILED);
  EXPECT_EQ(BoxTexts(), (std::vector<std::string>{
                            "File ../x has a name that is not safe to unzip.  Skipping ...",
                            "Error reading " + dir / "package.exe" +
                                ".  Possible cause: bad disk or file transfer error."}));
  EXPECT_FALSE(support::FileExists(out + "/after"));
}

TEST_F(FatalTest, NoMemoryForADecodingTable) {
  ASSERT_TRUE(Start(MakePackage({{.name = "before", .data = "x", .method = 0},
                                 {.name = "text", .data = support::TextLike(100000, 6)}})));
  int liveBefore = platform_test::LiveBlocks();
  // The first allocation of the run is the first table of the deflated entry.
  platform_test::FailAllocations(0, 1);
  ExpectFailedRun("not enough memory");
  EXPECT_EQ(platform_test::LiveBlocks(), liveBefore);
  EXPECT_EQ(support::ReadFile(out + "/before"), "x");
}

TEST_F(FatalTest, StartUpFailuresShowTheirBoxWithoutOwner) {
  struct Case {
    const char* what;
    std::function<std::string()> prepare;  // returns the package path to start
    std::string text;
  };
  const std::string corrupt =
      "Korvex Self-Extractor header corrupt.  Possible cause:  bad disk or file transfer error";
  const std::string damaged =
      "Zip file is damaged, truncated, or has been changed since it was created.   If you downloaded this "
      "file, try downloading again.";
  std::vector<ZipEntry> entries = {{.name = "a", .data = "a"}};
  const Case cases[] = {
      {"own file missing", [&]() { MakePackage(entries); return dir / "gone.exe"; }, corrupt},
      {"no memory for the window",
       [&]() {
         std::string p = MakePackage(entries);
         platform_test::FailAllocations(1, 1);  // after the format buffer
         return p;
       },
       corrupt},
      {"no memory for the message block",
       [&]() {
         std::string p = MakePackage(entries);
         // The format buffer, the window, two buffers, the stored copy, then this.
         platform_test::FailAllocations(5, 1);
         return p;
       },
       corrupt},
      {"a flipped byte in the stub",
       [&]() {
         std::string p = MakePackage(entries, {.stubCrc = true});
         std::string bytes = support::ReadFile(p);
         bytes[10] ^= 0x20;
         support::WriteFile(p, bytes);
         return p;
       },
       corrupt},
      {"a flipped byte in the settings",
       [&]() {
         std::string p = MakePackage(entries, {.stubCrc = true, .settings = {"C:\\OUT", "", "", ""}});
         std::string bytes = support::ReadFile(p);
         bytes[configBlock.settingsOffset + 1] ^= 0x01;
         support::WriteFile(p, bytes);
         return p;
       },
       corrupt},
      {"settings cut off",
       [&]() {
         std::string p = MakePackage(entries, {.settings = {"folder", "cmd", "", "intro"}});
         support::WriteFile(p, support::ReadFile(p).substr(0, configBlock.settingsOffset + 3));
         return p;
       },
       corrupt},
      {"end record missing",
       [&]() {
         std::string p = MakePackage(entries);
         configBlock.endRecordOffset -= 1;
         return p;
       },
       damaged},
      {"end record at an offset no seek reaches",
       [&]() {
         // The refused seek leaves the file where the settings end: at an
         // end record, as the archive holds no entries.
         std::string p = MakePackage({}, {.settings = {"folder", "", "", ""}});
         configBlock.endRecordOffset = 0xFFFFFFFF;
         return p;
       },
       damaged},
      {"end record past the end of the file",
       [&]() {
         std::string p = MakePackage(entries);
         configBlock.endRecordOffset += 1000;
         return p;
       },
       damaged},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TearDown();
    SetUp();
    std::string package = c.prepare();
    EXPECT_FALSE(Start(package));
    ASSERT_EQ(platform_test::Boxes().size(), 1u);
    EXPECT_EQ(platform_test::Boxes()[0].owner, nullptr);
    EXPECT_EQ(platform_test::Boxes()[0].text, c.text);
    EXPECT_EQ(platform_test::Boxes()[0].style, static_cast<UINT>(MB_OK | MB_ICONSTOP));
  }
}
