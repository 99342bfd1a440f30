#include "tools/pack/settings_block.h"

#include <cstdint>

#include "base/format.h"
#include "tools/pack/codepage.h"
#include "tools/pack/compress.h"
#include "tools/pack/fail.h"

namespace {

// What a setting may hold besides printable characters: the intro text is
// shown as lines, the others are one line (a fifth string is never shown).
enum class Form { LINE, TEXT, ANY };

// Checks one setting, stored as it is given: UTF-8 is the stub's character
// set. The limits are the stub's buffers, in bytes.
std::string Convert(const std::string& utf8, const char* option, Form form, size_t maxLength) {
  std::string where = option;
  std::u32string text;
  if (!DecodeUtf8(utf8, text)) Fail(where + ": not valid UTF-8");
  for (char32_t c : text) {
    if (c == 0) Fail(where + ": holds a NUL character");
    bool control = c < 0x20 || c == 0x7F || (c >= 0x80 && c < 0xA0);
    bool lineBreakOrTab = c == '\n' || c == '\r' || c == '\t';
    if (form == Form::LINE && control) Fail(where + ": holds a control character");
    if (form == Form::TEXT && control && !lineBreakOrTab) Fail(where + ": holds a control character");
  }
  if (maxLength != 0 && utf8.size() > maxLength) {
    Fail(where + ": " + std::to_string(utf8.size()) + " bytes, the stub takes at most " + std::to_string(maxLength));
  }
  return utf8;
}

}  // namespace

std::string BuildSettingsBlock(const Settings& settings) {
  std::string folder = Convert(settings.folder, "--folder", Form::LINE, MAX_FOLDER_LENGTH);
  std::string command = Convert(settings.command, "--run", Form::LINE, MAX_COMMAND_LENGTH);
  std::string intro = Convert(settings.intro, "--intro", Form::TEXT, MAX_INTRO_LENGTH);
  std::string fifth = Convert(settings.fifth, "--fifth", Form::ANY, 0);
  if (folder.empty() && command.empty() && intro.empty() && !settings.haveFifth) return "";

  std::string block = folder + '\0' + command + '\0';
  block += '\0';  // the third string, which the stub reads past
  block += intro + '\0';
  if (settings.haveFifth) block += fifth + '\0';
  if (block.size() > SETTINGS_MAX_SIZE) {
    Fail("settings block is " + std::to_string(block.size()) + " bytes, the stub takes at most " +
         std::to_string(SETTINGS_MAX_SIZE));
  }
  std::string stored = RawDeflate(block, 9);
  if (stored.size() > SETTINGS_MAX_SIZE) {
    Fail("settings block deflates to " + std::to_string(stored.size()) + " bytes, the stub takes at most " +
         std::to_string(SETTINGS_MAX_SIZE));
  }
  return stored;
}
