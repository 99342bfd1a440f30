// What start-up takes from the package: the self-check, the settings block
// and the messages.
#include <cstring>

#include "base/config_block.h"
#include "base/messages.h"
#include "base/state.h"
#include "package/package.h"
#include "tests/engine/engine_fixture.h"

using support::ZipEntry;

TEST_F(EngineTest, SelfCheckPassesOnAnIntactRegionOfAnySize) {
  // Below one read, and well above it; in a region read in 32 KB pieces, the
  // signature across the boundary of two pieces, and the CRC field after it.
  for (size_t stubSize : {size_t{100}, size_t{70000}, size_t{0x8000 - 3}, size_t{200000}, size_t{0x10000 - 3},
                          size_t{0x10000 - 10}}) {
    SCOPED_TRACE(stubSize);
    TearDown();
    SetUp();
    std::string package = MakePackage({{.name = "a", .data = "a"}},
                                      {.stub = support::RandomBytes(stubSize, 9), .stubCrc = true});
    ASSERT_NE(configBlock.stubCrc, 0u);
    EXPECT_TRUE(Start(package));
    EXPECT_TRUE(platform_test::Boxes().empty());
  }
}

TEST_F(EngineTest, SelfCheckZeroesOnlyTheFieldAfterTheFirstSignature) {
  // A second copy of the signature later in the region keeps its bytes.
  std::string stub = std::string(100, 'S');
  std::string package = MakePackage({}, {.stub = stub, .stubCrc = true});
  std::string bytes = support::ReadFile(package);
  size_t second = bytes.find(std::string(64, 'T'));
  ASSERT_NE(second, std::string::npos);
  bytes.replace(second, 12,
                std::string(reinterpret_cast<const char*>(CONFIG_SIGNATURE), CONFIG_SIGNATURE_SIZE) + "\x01\x02\x03\x04");
  std::memset(bytes.data() + support::FindConfigBlock(bytes) + CONFIG_STUB_CRC_OFFSET, 0, 4);
  uint32_t crc = support::Crc32(bytes.substr(0, configBlock.archiveOffset));
  std::memcpy(bytes.data() + support::FindConfigBlock(bytes) + CONFIG_STUB_CRC_OFFSET, &crc, 4);
  support::WriteFile(package, bytes);
  configBlock.stubCrc = crc;
  EXPECT_TRUE(Start(package));
}

TEST_F(EngineTest, SelfCheckRefusals) {
  struct Case {
    const char* what;
    uint32_t archiveOffset;  // 0: as made
    bool noSignature;
  };
  const Case cases[] = {{"region of zero bytes", 0xFFFFFFFF, false}, {"no signature", 0, true},
                        {"region shorter than a signature", 5, false}, {"file shorter than the region", 900000, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TearDown();
    SetUp();
    std::string package = MakePackage({}, {.configInFile = !c.noSignature});
    configBlock.stubCrc = 0x12345678;
    if (c.archiveOffset) configBlock.archiveOffset = c.archiveOffset == 0xFFFFFFFF ? 0 : c.archiveOffset;
    EXPECT_FALSE(Start(package));
    EXPECT_EQ(BoxTexts(), std::vector<std::string>{
                              "Korvex Self-Extractor header corrupt.  Possible cause:  bad disk or file transfer error"});
  }
}

// Signing a PE file sets its checksum and the certificate table's entry and
// appends the table at the end: the self-check leaves those two fields out,
// for PE32 and PE32+, and nothing else. The package here is "signed" by
// hand: the test builder's CRC is taken with both fields zero. (The PE32+
// stub is read in pieces, as the real one is.)
TEST_F(EngineTest, SelfCheckOfAPeImageLeavesOutWhatSigningChanges) {
  const std::string corrupt = "Korvex Self-Extractor header corrupt.  Possible cause:  bad disk or file transfer error";
  struct Case {
    const char* what;
    size_t at;  // file offset
    std::string bytes;
    bool starts;
  };
  for (bool plus : {false, true}) {
    const size_t checkSum = support::PeChecksumAt();
    const size_t entry = support::PeCertificateEntryAt(plus);
    const Case cases[] = {
        {"the checksum set", checkSum, "\x12\x34\x56\x78", true},
        {"the certificate entry set, its table past the archive", entry, std::string("\0\0\x10\0\x40\x05\0\0", 8), true},
        {"the certificate entry pointing into the region", entry, std::string("\x00\x02\0\0\x40\x05\0\0", 8), false},
        {"a byte of the header beside the checksum", checkSum + 4, "\x01", false},
        {"a byte beside the certificate entry", entry + 8, "\x01", false},
        {"a byte of the stub far from the headers", 0x3000, "\x01", false},
    };
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(plus ? "PE32+: " : "PE32: ") + c.what);
      TearDown();
      SetUp();
      std::string package = MakePackage({{.name = "a", .data = "a"}}, {.stub = support::FakePeImage(plus, plus ? 70000 : 20000, 3), .stubCrc = true});
      std::string bytes = support::ReadFile(package);
      ASSERT_LT(c.at + c.bytes.size(), configBlock.archiveOffset);
      bytes.replace(c.at, c.bytes.size(), c.bytes);
      support::WriteFile(package, bytes);
      EXPECT_EQ(Start(package), c.starts);
      EXPECT_EQ(BoxTexts(), c.starts ? std::vector<std::string>{} : std::vector<std::string>{corrupt});
    }
  }
  // A file that is not a PE image is checked whole: the same bytes changed
  // in a stub whose "PE" signature is missing are damage.
  TearDown();
  SetUp();
  std::string notPe = support::FakePeImage(false, 20000, 3);
  notPe[support::PE_HEADER_AT] = 'X';
  std::string package = MakePackage({{.name = "a", .data = "a"}}, {.stub = notPe, .stubCrc = true});
  std::string bytes = support::ReadFile(package);
  bytes[support::PeChecksumAt()] = 1;
  support::WriteFile(package, bytes);
  EXPECT_FALSE(Start(package));
}

TEST_F(EngineTest, ANonZeroCrcIsNotNeededWhenTheCheckIsOff) {
  std::string package = MakePackage({{.name = "a", .data = "a"}});
  std::string bytes = support::ReadFile(package);
  bytes[3] = static_cast<char>(bytes[3] ^ 0xFF);  // damage in the stub region goes unseen
  support::WriteFile(package, bytes);
  EXPECT_TRUE(Start(package));
}

TEST_F(EngineTest, SettingsGiveFolderCommandAndIntro) {
  ASSERT_TRUE(Start(MakePackage({}, {.settings = {"C:\\INSTALL", "setup.exe /q", "ignored", "Welcome!"}})));
  EXPECT_STREQ(state.unzipFolder, "C:\\INSTALL");
  EXPECT_STREQ(state.afterCommand, "setup.exe /q");
  ASSERT_NE(state.introText, nullptr);
  EXPECT_STREQ(state.introText, "Welcome!");
}

TEST_F(EngineTest, SettingsEdgeCases) {
  struct Case {
    const char* what;
    std::vector<std::string> settings;  // empty: no block
    uint8_t options;
    bool starts;
    const char* folder;
    bool intro;
  };
  const std::string longest(261, 'f');
  const Case cases[] = {
      {"no block", {}, 0, true, "", false},
      {"four empty strings", {"", "", "", ""}, 0, true, "", false},
      {"one-character intro", {"", "", "", "!"}, 0, true, "", true},
      {"anything after string 4 ignored", {"d", "", "", "", "junk"}, 0, true, "d", false},
      {"fifth string read past", {"d", "", "", "", "fifth"}, OPT_FIFTH_STRING, true, "d", false},
      {"longest folder", {longest, "", "", ""}, 0, true, longest.c_str(), false},
      {"folder too long", {longest + "f", "", "", ""}, 0, false, "", false},
      {"command too long", {"d", std::string(100, 'c'), "", ""}, 0, false, "", false},
      {"intro too long", {"d", "", "", std::string(514, 'i')}, 0, false, "", false},
      {"inflates past its limit", {std::string(1200, 'x')}, 0, false, "", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TearDown();
    SetUp();
    EXPECT_EQ(Start(MakePackage({}, {.options = c.options, .settings = c.settings})), c.starts);
    if (c.starts) {
      EXPECT_STREQ(state.unzipFolder, c.folder);
      EXPECT_EQ(state.introText != nullptr, c.intro);
    } else {
      EXPECT_EQ(BoxTexts(), std::vector<std::string>{"Korvex Self-Extractor header corrupt.  Possible cause:  bad "
                                                     "disk or file transfer error"});
    }
  }
}

// A block that fills its limit with a fifth string and no NUL after it: the
// string is read only when the options say there is one.
TEST_F(EngineTest, AnUnterminatedFifthStringIsDamageOnlyWhenItIsRead) {
  const std::vector<std::string> settings = {"d", "", "", "", std::string(SETTINGS_MAX_SIZE - 5, 'x')};
  EXPECT_TRUE(Start(MakePackage({}, {.settings = settings, .unterminated = true})));
  EXPECT_STREQ(state.unzipFolder, "d");
  TearDown();
  SetUp();
  EXPECT_FALSE(Start(MakePackage({}, {.options = OPT_FIFTH_STRING, .settings = settings, .unterminated = true})));
  EXPECT_EQ(BoxTexts(), std::vector<std::string>{"Korvex Self-Extractor header corrupt.  Possible cause:  bad "
                                                 "disk or file transfer error"});
}

TEST_F(EngineTest, MessagesAreLoadedAndTheTemplateKeptAsStored) {
  ASSERT_TRUE(Start(MakePackage({})));
  EXPECT_STREQ(MessageText(MSG_ABORT_QUESTION), "Abort unzip operation?");
  EXPECT_STREQ(MessageText(MSG_TEMP_SUFFIX), "\\TEMP");
  EXPECT_STREQ(MessageText(MSG_RUN_LABEL), "When Done Unzipping &Run: ");
  EXPECT_STREQ(MessageText(MSG_DAMAGED_ARCHIVE),
               "Zip file is damaged, truncated, or has been changed since it was created.   If you downloaded this "
               "file, try downloading again.");
  EXPECT_EQ(std::string(MessageText(MSG_ARCHIVER_NOT_FOUND)).rfind("Korvex not found on your system.\n\n", 0), 0u);
  // The template: its header as built (style, 12 controls, position and size).
  const uint8_t* t = reinterpret_cast<const uint8_t*>(MessageText(MSG_DIALOG_TEMPLATE));
  const uint8_t header[] = {0xC4, 0x00, 0xC8, 0x90, 12, 94, 0, 23, 0, 230, 0, 114, 0};
  EXPECT_EQ(std::memcmp(t, header, sizeof header), 0);
  EXPECT_EQ(MESSAGE_TEMPLATE_SIZE, 322);
  // Nothing behind the template.
  for (int i = MessageTable[MSG_DIALOG_TEMPLATE] + MESSAGE_TEMPLATE_SIZE; i < MESSAGE_BLOCK_SIZE; i++) {
    ASSERT_EQ(state.messageBlock[i], 0) << i;
  }
}
