/*
 * Implements the in-process engine fixture. Each test resets the extractor's global state around
 * itself and builds a package file with its stub bytes, configuration block, settings and ZIP
 * archive at known offsets. That block is mirrored into the stub's in-memory block, and Start and
 * Unzip then drive start-up and a run. Fatal exits and aborts are caught as exceptions, so a
 * failed start returns false instead of ending the test process.
 */
#include "tests/engine/engine_fixture.h"

#include <cstring>

#include "app/startup.h"
#include "base/abort.h"
#include "base/config_block.h"
#include "base/state.h"
#include "ui/ui.h"
#include "unzip/unzip.h"

using support::ZipEntry;

// The reset comes first so no state from an earlier test leaks in.
void EngineTest::SetUp() {
  ResetExtractorForTests();
  platform_test::UseTestDesktop();
  // FailAllocations(-1, 0) clears any allocation failure a test left set, as TearDown does.
  platform_test::FailAllocations(-1, 0);
  platform_test::CatchFatalExits(true);
  out = dir / "out";
}

void EngineTest::TearDown() {
  platform_test::FailAllocations(-1, 0);
  ResetExtractorForTests();
}

std::string EngineTest::MakePackage(const std::vector<ZipEntry>& entries, const PackageLayout& package) {
  std::string file = package.stub;
  // Stays -1 when configInFile is false, which skips patching the file's block below.
  long block = -1;
  if (package.configInFile) {
    block = static_cast<long>(file.size());
    file += std::string(reinterpret_cast<const char*>(CONFIG_SIGNATURE), CONFIG_SIGNATURE_SIZE) +
            std::string(CONFIG_BLOCK_SIZE - CONFIG_SIGNATURE_SIZE, '\0');
    file += std::string(64, 'T');
  }
  ConfigBlock config = {};
  if (!package.settings.empty()) {
    std::string strings;
    for (const std::string& s : package.settings) strings += s + '\0';
    // Settings {"a", "b"} give "a\0b\0"; unterminated drops the last NUL, giving "a\0b".
    if (package.unterminated) strings.pop_back();
    config.settingsOffset = static_cast<uint32_t>(file.size());
    file += support::RawDeflate(strings, 9);
  }
  // BuildZip gets the archive's start because its offsets are absolute within the package file.
  config.archiveOffset = static_cast<uint32_t>(file.size());
  support::ZipArchive zip = support::BuildZip(entries, config.archiveOffset);
  if (package.endCheck) config.endRecordOffset = config.archiveOffset + zip.endRecordOffset;
  config.options = package.options;
  if (block >= 0) {
    // Only the 22 bytes from offset 8 are filled in, so the block's first 8 bytes stay as written
    // above.
    std::memcpy(file.data() + block + 8, reinterpret_cast<const char*>(&config) + 8, 22);
    if (package.stubCrc) {
      // The CRC covers every byte before the archive, with the block's fields already filled in.
      config.stubCrc = support::Crc32(file);
      std::memcpy(file.data() + block + 8, &config.stubCrc, 4);
    }
  }
  file += zip.bytes;
  std::string path = dir / "package.exe";
  support::WriteFile(path, file);
  // The same 22 bytes go into the in-memory block, so the engine sees this package's offsets and
  // options even when configInFile is false.
  std::memcpy(reinterpret_cast<uint8_t*>(&configBlock) + 8, reinterpret_cast<const uint8_t*>(&config) + 8, 22);
  return path;
}

void EngineTest::LoadConfig(const std::string& package) {
  std::string bytes = support::ReadFile(package);
  long at = support::FindConfigBlock(bytes);
  ASSERT_GE(at, 0) << "no configuration block in " << package;
  std::memcpy(&configBlock, bytes.data() + at, sizeof configBlock);
}

bool EngineTest::Start(const std::string& package) {
  state.waitCursor = LoadCursor(nullptr, IDC_WAIT);
  state.arrowCursor = LoadCursor(nullptr, IDC_ARROW);
  HGLOBAL formatBlock = GlobalAlloc(GMEM_ZEROINIT, FORMAT_BUFFER_SIZE);
  state.formatBuffer = static_cast<char*>(GlobalLock(formatBlock));
  std::strncpy(state.selfPath, package.c_str(), SELF_PATH_SIZE - 1);
  platform_test::SetOwnModulePath(package);
  try {
    InitExtractor();
    return true;
  } catch (const AbortSignal& signal) {
    EXPECT_EQ(signal.code, ABORT_FAILED);
    return false;
  } catch (const platform_test::ProgramEnded& ended) {
    EXPECT_EQ(ended.exitCode, 1);
    return false;
  }
}

uint16_t EngineTest::Unzip(const std::string& folder, bool overwrite) {
  std::strncpy(state.unzipFolder, folder.c_str(), UNZIP_FOLDER_SIZE - 1);
  state.overwriteAll = overwrite ? 1 : 0;
  // Zeroed per call, so a second Unzip in one test counts only its own files.
  state.extractedCount = 0;
  return UnzipAll(DIALOG_RUN_WINDOW);
}

std::vector<std::string> EngineTest::BoxTexts() {
  std::vector<std::string> texts;
  for (const platform_test::BoxRecord& box : platform_test::Boxes()) texts.push_back(box.text);
  return texts;
}

// failNth passes n - 1, so n = 1 makes the very next call fail.
const FailingCall FAILING_CALLS[3] = {
    {"allocations", [](int n) { platform_test::FailAllocations(n - 1); }, platform_test::AllocationCount},
    {"writes", [](int n) { platform_test::FailWrites(n - 1); }, platform_test::WriteCount},
    {"reads", [](int n) { platform_test::FailReads(n - 1); }, platform_test::ReadCount},
};
