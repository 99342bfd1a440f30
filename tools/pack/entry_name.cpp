/*
 * Checks stored entry names and symbolic link targets against what the stub accepts, raising a
 * failure that names the entry. It also converts code page 437 names to UTF-8. NameFlags decides,
 * name by name, whether the UTF-8 flag bit is set.
 */
#include "tools/pack/entry_name.h"

#include "tools/pack/codepage.h"
#include "tools/pack/fail.h"
#include "tools/pack/zip_format.h"

namespace {

// C0 controls, DEL, and the C1 range U+0080 to U+009F.
bool IsControl(char32_t c) { return c < 0x20 || c == 0x7F || (c >= 0x80 && c < 0xA0); }

}  // namespace

void CheckStoredName(const std::string& utf8, const std::string& where) {
  std::u32string text;
  if (!DecodeUtf8(utf8, text)) Fail(where + ": name is not valid UTF-8");
  if (utf8.empty()) Fail(where + ": empty name");
  if (utf8.size() > MAX_NAME_LENGTH) {
    Fail(where + ": name longer than " + std::to_string(MAX_NAME_LENGTH) + " bytes");
  }
  for (char32_t c : text) {
    if (c == 0) Fail(where + ": name holds a NUL byte");
    if (IsControl(c)) Fail(where + ": name holds a control character");
  }
  // Both stubs take a name that starts with a drive for one that leaves the
  // unzip folder.
  if (utf8.size() >= 2 && utf8[1] == ':') Fail(where + ": name starts like a drive (\"X:\")");
  // Indexing is safe here because an empty name was refused above.
  if (utf8[0] == '/' || utf8[0] == '\\') Fail(where + ": absolute name");
  size_t start = 0;
  // Splits at each slash or backslash. "a/../b" fails on its middle part and "a//b" on its empty
  // level. The empty part after the slash that ends "dir/" has end equal to the size, so a folder
  // entry passes.
  while (start <= utf8.size()) {
    size_t end = utf8.find_first_of("/\\", start);
    if (end == std::string::npos) end = utf8.size();
    if (utf8.compare(start, end - start, "..") == 0) Fail(where + ": name climbs out of the unzip folder (\"..\")");
    if (end == start && end < utf8.size()) Fail(where + ": name has an empty folder level");
    start = end + 1;
  }
}

void CheckLinkTarget(const std::string& target, const std::string& where) {
  std::u32string text;
  if (target.empty()) Fail(where + ": symbolic link with an empty target");
  if (target.size() > MAX_LINK_TARGET) {
    Fail(where + ": symbolic link whose target is longer than " + std::to_string(MAX_LINK_TARGET) + " bytes");
  }
  if (!DecodeUtf8(target, text)) Fail(where + ": symbolic link whose target is not valid UTF-8");
  for (char32_t c : text) {
    if (c == 0 || IsControl(c)) Fail(where + ": symbolic link whose target holds a control character");
  }
}

// One byte at or above 0x80 is enough, as every non-ASCII character in UTF-8 is made only of such
// bytes.
uint16_t NameFlags(const std::string& utf8) {
  for (char c : utf8) {
    if (static_cast<uint8_t>(c) >= 0x80) return FLAG_UTF8;
  }
  return 0;
}

std::string Utf8FromCp437(const std::string& cp437) {
  std::u32string text;
  for (char c : cp437) text += OemToUnicode(static_cast<uint8_t>(c));
  return EncodeUtf8(text);
}
