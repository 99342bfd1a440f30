// The whole start-up and unzip run on a package image: the configuration
// block is taken from the image (where its signature is), the extractor
// started on it and every entry unzipped into a scratch folder, every
// question answered with its default button. Any ending is fine but a
// crash, a hang, a sanitizer report or a file outside the folder.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "app/startup.h"
#include "base/abort.h"
#include "base/config_block.h"
#include "base/state.h"
#include "fuzz/fuzz_target.h"
#include "platform/test_hooks.h"
#include "ui/ui.h"
#include "unzip/unzip.h"

namespace {

const std::string& Scratch() {
  static std::string folder = [] {
    const char* base = std::getenv("TMPDIR");
    std::string pattern = std::string(base && *base ? base : "/tmp") + "/korvex-fuzz-XXXXXX";
    if (!mkdtemp(pattern.data())) std::abort();
    return pattern;
  }();
  return folder;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string package = Scratch() + "/package.exe";
  const std::string out = Scratch() + "/out";
  FILE* file = std::fopen(package.c_str(), "wb");
  if (!file) std::abort();
  if (size) std::fwrite(data, 1, size, file);
  std::fclose(file);

  ResetExtractorForTests();
  platform_test::UseTestDesktop();
  platform_test::SetOwnModulePath(package);
  // An image whose self-check fails ends the program at once (FatalAppExit):
  // here that end is thrown instead, so the fuzzer goes on.
  platform_test::CatchFatalExits(true);
  const uint8_t* block =
      size >= sizeof configBlock
          ? static_cast<const uint8_t*>(memmem(data, size, CONFIG_SIGNATURE, CONFIG_SIGNATURE_SIZE))
          : nullptr;
  if (block && block + sizeof configBlock <= data + size) {
    std::memcpy(reinterpret_cast<uint8_t*>(&configBlock) + CONFIG_SIGNATURE_SIZE, block + CONFIG_SIGNATURE_SIZE,
                sizeof configBlock - CONFIG_SIGNATURE_SIZE);
  }

  state.waitCursor = LoadCursor(nullptr, IDC_WAIT);
  state.arrowCursor = LoadCursor(nullptr, IDC_ARROW);
  state.formatBuffer = static_cast<char*>(GlobalLock(GlobalAlloc(GMEM_ZEROINIT, FORMAT_BUFFER_SIZE)));
  std::strncpy(state.selfPath, package.c_str(), SELF_PATH_SIZE - 1);
  bool started = true;
  try {
    InitExtractor();
  } catch (const AbortSignal&) {
    started = false;
  } catch (const platform_test::ProgramEnded&) {
    started = false;
  }
  if (started) {
    std::strncpy(state.unzipFolder, out.c_str(), UNZIP_FOLDER_SIZE - 1);
    state.overwriteAll = configBlock.options & OPT_OVERWRITE ? 1 : 0;
    try {
      UnzipAll(DIALOG_RUN_WINDOW);
    } catch (const platform_test::ProgramEnded&) {
    }
  }
  ResetExtractorForTests();

  // Nothing may have landed beside the folder.
  for (const auto& entry : std::filesystem::directory_iterator(Scratch())) {
    std::string name = entry.path().filename().string();
    if (name != "package.exe" && name != "out") {
      std::fprintf(stderr, "written outside the unzip folder: %s\n", name.c_str());
      std::abort();
    }
  }
  std::filesystem::remove_all(out);
  return 0;
}
