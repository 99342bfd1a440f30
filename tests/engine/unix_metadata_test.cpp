// Entries with a Unix mode (korvex-pack's field in their local header):
// files made with their permission bits, folders given theirs at the end of
// the run, symbolic links made last, from their CRC-checked target.
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "app/startup.h"
#include "base/abort.h"
#include "base/state.h"
#include "tests/engine/engine_fixture.h"

using support::ZipEntry;

namespace {

std::string ModeField(uint16_t mode) { return support::UnixModeField(mode); }

ZipEntry Link(const std::string& name, const std::string& target, uint16_t method = 0) {
  return {.name = name, .data = target, .method = method, .extra = ModeField(0120777)};
}

using support::LinkTarget;
using support::ModeOf;

class UnixMetadataTest : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    mask = umask(027);
  }
  void TearDown() override {
    umask(mask);
    EngineTest::TearDown();
  }
  mode_t mask = 0;
};

}  // namespace

// Permission bits as stored, less the umask (027 here), never set-user-ID,
// set-group-ID or sticky; an entry without a mode as before. A read-only
// folder gets its mode at the end, after its own files are in. Other
// fields around the mode field are passed over.
TEST_F(UnixMetadataTest, FilesAndFoldersGetTheirPermissionBits) {
  const std::vector<ZipEntry> entries = {
      {.name = "tool", .data = "#!/bin/sh\n", .method = 0, .extra = ModeField(0104755)},
      {.name = "private", .data = "p", .method = 0, .extra = std::string("UT\x01\0\x01", 5) + ModeField(0100600)},
      {.name = "plain", .data = "no mode", .method = 8},
      {.name = "ro/", .data = "", .method = 0, .extra = ModeField(0040555)},
      {.name = "ro/inside.txt", .data = "in a read-only folder", .method = 0, .extra = ModeField(0100444)},
      {.name = "shared/", .data = "", .method = 0, .extra = ModeField(0043777)},
      {.name = "empty/", .data = "", .method = 0, .extra = ModeField(0040700)},
      {.name = "bare/", .data = "", .method = 0},
  };
  ASSERT_TRUE(Start(MakePackage(entries)));
  EXPECT_EQ(Unzip(out), 0);
  EXPECT_TRUE(BoxTexts().empty());
  EXPECT_EQ(state.extractedCount, 4u);
  struct Expected {
    const char* name;
    mode_t mode;
  };
  const Expected expected[] = {
      {"tool", S_IFREG | 0750}, {"private", S_IFREG | 0600},  {"plain", S_IFREG | 0640},
      {"ro", S_IFDIR | 0550},   {"ro/inside.txt", S_IFREG | 0440}, {"shared", S_IFDIR | 0750},
      {"empty", S_IFDIR | 0700}, {"bare", S_IFDIR | 0750},
  };
  for (const Expected& e : expected) EXPECT_EQ(ModeOf(out + "/" + e.name), e.mode) << e.name;
  EXPECT_EQ(support::ReadFile(out + "/ro/inside.txt"), "in a read-only folder");
}

// Links come last, as stored (relative, absolute, leading nowhere, to a
// folder), stored or deflated, and are counted as files; a target the stub
// would not make gets the unsafe-name notice (OK skips it).
TEST_F(UnixMetadataTest, LinksAreMadeFromTheirTargetsAtTheEnd) {
  const std::vector<ZipEntry> entries = {
      Link("bin/relative", "tool"),
      {.name = "bin/tool", .data = "tool", .method = 0, .extra = ModeField(0100755)},
      Link("absolute", "/etc/hostname"),
      Link("dangling", "nowhere/at/all"),
      Link("folder-link", "bin"),
      Link("deflated", std::string(300, 'd') + "/x", 8),
      Link("escape", "a\x1b[2Jb"),
      Link("c1", "a\xC2\x85" "b"),
      Link("not-utf8", "a\xFF" "b"),
      Link("nul", std::string("a\0b", 3)),
      Link("too-long", std::string(4096, 't')),
      Link("longest", std::string(4095, 'l')),
  };
  ASSERT_TRUE(Start(MakePackage(entries)));
  EXPECT_EQ(Unzip(out), 0);
  std::vector<std::string> refused;
  for (const std::string& text : BoxTexts()) refused.push_back(text.substr(0, text.find(" has a name")));
  std::string shown = "File " + support::DosPath(out) + "\\";
  EXPECT_EQ(refused, (std::vector<std::string>{shown + "escape", shown + "c1", shown + "not-utf8", shown + "nul",
                                               shown + "too-long"}));
  EXPECT_EQ(state.extractedCount, 7u) << "a file and six links";
  EXPECT_EQ(LinkTarget(out + "/bin/relative"), "tool");
  EXPECT_EQ(LinkTarget(out + "/absolute"), "/etc/hostname");
  EXPECT_EQ(LinkTarget(out + "/dangling"), "nowhere/at/all");
  EXPECT_EQ(LinkTarget(out + "/folder-link"), "bin");
  EXPECT_EQ(LinkTarget(out + "/deflated"), std::string(300, 'd') + "/x");
  EXPECT_EQ(LinkTarget(out + "/longest"), std::string(4095, 'l'));
  for (const char* name : {"escape", "c1", "not-utf8", "nul", "too-long"}) {
    EXPECT_FALSE(support::FileExists(out + "/" + name)) << name;
  }
}

// A link's data is checked by its CRC as a file's is; data that decodes to
// more than its header says (more than a target may be) is damaged too. The
// run ends there, and links not yet made are not made.
TEST_F(UnixMetadataTest, DamagedTargetsEndTheRunAndNoLinkIsMade) {
  ZipEntry badCrc = Link("bad", "target");
  badCrc.crc32 = 0x12345678;
  // Its header will say 10 bytes; the stream holds 5000.
  ZipEntry tooMuch = Link("much", std::string(5000, 'm'), 8);
  std::vector<ZipEntry> packages[] = {
      {Link("first", "made-last"), {.name = "file", .data = "f", .method = 0}, badCrc},
      {Link("first", "made-last"), {.name = "file", .data = "f", .method = 0}, tooMuch},
  };
  for (std::vector<ZipEntry>& entries : packages) {
    ResetExtractorForTests();
    platform_test::UseTestDesktop();
    std::filesystem::remove_all(out);
    std::string package = MakePackage(entries);
    if (entries.back().name == "much") {
      // The local header's uncompressed size, and the CRC of 10 bytes.
      std::string bytes = support::ReadFile(package);
      size_t at = bytes.rfind(std::string("PK\x03\x04", 4), bytes.find(std::string("PK\x01\x02", 4)));
      std::string header;
      support::Put32(header, support::Crc32(std::string(10, 'm')));
      bytes.replace(at + 14, 4, header);
      header.clear();
      support::Put32(header, 10);
      bytes.replace(at + 22, 4, header);
      support::WriteFile(package, bytes);
    }
    ASSERT_TRUE(Start(package));
    EXPECT_EQ(Unzip(out), ABORT_FAILED);
    std::vector<std::string> texts = BoxTexts();
    ASSERT_EQ(texts.size(), 1u);
    std::string shown = support::DosPath(out + "/" + entries.back().name);
    EXPECT_EQ(texts[0].rfind("ZIP damaged: file " + shown + ": Bad CRC", 0), 0u) << texts[0];
    EXPECT_EQ(support::ReadFile(out + "/file"), "f");
    EXPECT_FALSE(support::FileExists(out + "/first"));
  }
}
