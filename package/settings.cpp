// The settings block: the strings that differ from package to package (the
// unzip folder offered, the command run afterwards, the intro text), stored
// deflated between the stub and the archive. The inflated block is
// NUL-terminated strings back to back: folder, command, an unused string,
// the intro text, and, when the options say so, a fifth unused string.
//
// The builder keeps the block within its limits; a block that breaks them
// (too long stored or inflated, a string longer than its destination, a
// string without its NUL) is a damaged package and refused, never cut
// short or copied past a buffer.
#include <cstring>

#include "base/abort.h"
#include "base/config_block.h"
#include "base/format.h"
#include "base/package_file.h"
#include "base/state.h"
#include "inflate/inflate.h"
#include "package/package.h"

namespace {

// The string at p within [p, end), or a refusal when it has no NUL there or
// does not fit a destination of size bytes. Returns the byte after its NUL.
const char* TakeString(const char* p, const char* end, size_t size) {
  const void* nul = std::memchr(p, '\0', static_cast<size_t>(end - p));
  if (!nul || static_cast<size_t>(static_cast<const char*>(nul) - p) >= size) ReportBadPackage();
  return static_cast<const char*>(nul) + 1;
}

}  // namespace

void LoadSettings() {
  uint32_t settingsOffset = configBlock.settingsOffset;
  if (settingsOffset == 0) return;
  uint32_t archiveOffset = configBlock.archiveOffset;
  if (archiveOffset <= settingsOffset || archiveOffset - settingsOffset > SETTINGS_MAX_SIZE) ReportBadPackage();
  uint16_t storedSize = static_cast<uint16_t>(archiveOffset - settingsOffset);

  uint8_t stored[SETTINGS_MAX_SIZE] = {};
  char strings[SETTINGS_MAX_SIZE] = {};
  if (!SeekPackage(settingsOffset) || _lread(state.packageFile, stored, storedSize) != storedSize) {
    ReportBadPackage();
  }
  // A damaged stream is the self-check's to catch; whatever was decoded is used.
  size_t produced;
  CheckInflated(
      DecodeBuffer(state.decoder, stored, storedSize, reinterpret_cast<uint8_t*>(strings), SETTINGS_MAX_SIZE, &produced));

  const char* end = strings + SETTINGS_MAX_SIZE;
  const char* folder = strings;
  const char* command = TakeString(folder, end, UNZIP_FOLDER_SIZE);
  const char* unused = TakeString(command, end, AFTER_COMMAND_SIZE);
  const char* intro = TakeString(unused, end, SETTINGS_MAX_SIZE);
  const char* fifth = TakeString(intro, end, INTRO_TEXT_SIZE);
  if (configBlock.options & OPT_FIFTH_STRING) TakeString(fifth, end, SETTINGS_MAX_SIZE);

  std::strcpy(state.unzipFolder, folder);
  std::strcpy(state.afterCommand, command);
  if (*intro) {
    state.introText = static_cast<char*>(LocalAlloc(LMEM_ZEROINIT, INTRO_TEXT_SIZE));
    if (!state.introText) ReportBadPackage();
    std::strcpy(state.introText, intro);
  }
}
