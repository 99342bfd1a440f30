#include "tools/pack/settings_block.h"

#include <cstdint>

#include "tools/pack/codepage.h"
#include "tools/pack/compress.h"
#include "tools/pack/fail.h"

namespace {

enum class Form { OEM_SHOWN_AS_ANSI, OEM, ANSI };

// Converts one setting from UTF-8. The folder and the command are turned
// into ANSI for the dialog and the folder back into OEM for the file
// calls, so their characters need a form in both code pages.
std::string Convert(const std::string& utf8, const char* option, Form form, size_t maxLength) {
  std::string where = option;
  std::u32string text;
  if (!DecodeUtf8(utf8, text)) Fail(where + ": not valid UTF-8");
  std::string out;
  char32_t missing = form == Form::ANSI ? UnicodeToAnsi(text, out) : UnicodeToOem(text, out);
  if (missing != 0) {
    Fail(where + ": " + DescribeCharacter(missing) + " is not in code page " + (form == Form::ANSI ? "1252" : "437"));
  }
  for (char ch : out) {
    uint8_t c = static_cast<uint8_t>(ch);
    if (c == 0) Fail(where + ": holds a NUL character");
    bool lineBreakOrTab = c == '\n' || c == '\r' || c == '\t';
    if (form == Form::OEM_SHOWN_AS_ANSI && (c < 0x20 || c == 0x7F)) Fail(where + ": holds a control character");
    if (form == Form::ANSI && c < 0x20 && !lineBreakOrTab) Fail(where + ": holds a control character");
    if (form == Form::OEM_SHOWN_AS_ANSI && !OemHasAnsiForm(c)) {
      Fail(where + ": " + DescribeCharacter(OemToUnicode(c)) + " has no code page 1252 form");
    }
  }
  if (maxLength != 0 && out.size() > maxLength) {
    Fail(where + ": " + std::to_string(out.size()) + " characters, the stub takes at most " +
         std::to_string(maxLength));
  }
  return out;
}

}  // namespace

std::string BuildSettingsBlock(const Settings& settings) {
  std::string folder = Convert(settings.folder, "--folder", Form::OEM_SHOWN_AS_ANSI, MAX_FOLDER_LENGTH);
  std::string command = Convert(settings.command, "--run", Form::OEM_SHOWN_AS_ANSI, MAX_COMMAND_LENGTH);
  std::string intro = Convert(settings.intro, "--intro", Form::ANSI, MAX_INTRO_LENGTH);
  std::string fifth = Convert(settings.fifth, "--fifth", Form::OEM, 0);
  if (folder.empty() && command.empty() && intro.empty() && !settings.haveFifth) return "";

  std::string block = folder + '\0' + command + '\0';
  block += '\0';  // the third string, which the stub reads past
  block += intro + '\0';
  if (settings.haveFifth) block += fifth + '\0';
  if (block.size() > MAX_SETTINGS_SIZE) {
    Fail("settings block is " + std::to_string(block.size()) + " bytes, the stub takes at most " +
         std::to_string(MAX_SETTINGS_SIZE));
  }
  std::string stored = RawDeflate(block, 9);
  if (stored.size() > MAX_SETTINGS_SIZE) {
    Fail("settings block deflates to " + std::to_string(stored.size()) + " bytes, the stub takes at most " +
         std::to_string(MAX_SETTINGS_SIZE));
  }
  return stored;
}
