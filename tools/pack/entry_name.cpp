#include "tools/pack/entry_name.h"

#include <cstdint>

#include "tools/pack/codepage.h"
#include "tools/pack/fail.h"

std::string OemName(const std::string& utf8, const std::string& where) {
  std::u32string text;
  if (!DecodeUtf8(utf8, text)) Fail(where + ": name is not valid UTF-8");
  std::string oem;
  char32_t missing = UnicodeToOem(text, oem);
  if (missing != 0) Fail(where + ": name has " + DescribeCharacter(missing) + ", which code page 437 lacks");
  CheckStoredName(oem, where);
  return oem;
}

void CheckStoredName(const std::string& oem, const std::string& where) {
  if (oem.empty()) Fail(where + ": empty name");
  if (oem.size() > MAX_NAME_LENGTH) {
    Fail(where + ": name longer than " + std::to_string(MAX_NAME_LENGTH) + " bytes");
  }
  for (char ch : oem) {
    uint8_t c = static_cast<uint8_t>(ch);
    if (c == 0) Fail(where + ": name holds a NUL byte");
    if (c < 0x20 || c == 0x7F) Fail(where + ": name holds a control character");
    if (c == ':') Fail(where + ": name holds a colon (a drive letter or stream name)");
    if (!OemHasAnsiForm(c)) {
      Fail(where + ": name has " + DescribeCharacter(OemToUnicode(c)) +
           ", which has no code page 1252 form (the stub could not write it under its own name)");
    }
  }
  if (oem[0] == '/' || oem[0] == '\\') Fail(where + ": absolute name");
  size_t start = 0;
  while (start <= oem.size()) {
    size_t end = oem.find_first_of("/\\", start);
    if (end == std::string::npos) end = oem.size();
    if (oem.compare(start, end - start, "..") == 0) Fail(where + ": name climbs out of the unzip folder (\"..\")");
    if (end == start && end < oem.size()) Fail(where + ": name has an empty folder level");
    start = end + 1;
  }
}

std::string OemToUtf8(const std::string& oem) {
  std::u32string text;
  for (char c : oem) text += OemToUnicode(static_cast<uint8_t>(c));
  return EncodeUtf8(text);
}
