// The host's own strings are UTF-8; these convert them from and to the
// program's two code pages. A character neither page has, or a byte that is
// not UTF-8, becomes "?" after the best fit of codepages.cpp.
#include <cstdint>
#include <string>

#include "platform/common/codepages.h"
#include "platform/common/host.h"

namespace {

void AppendUtf8(std::string& out, uint32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    // Both code pages lie within the basic plane.
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

std::string FromCodePage(const char* s, uint32_t (*unicode)(unsigned char)) {
  std::string out;
  if (!s) return out;
  for (; *s; s++) AppendUtf8(out, unicode(static_cast<unsigned char>(*s)));
  return out;
}

// The next character of a UTF-8 string, advancing i; 0xFFFFFFFF for a byte
// that does not begin a well-formed sequence (it is passed over alone).
uint32_t NextCharacter(const std::string& s, size_t& i) {
  auto lead = static_cast<unsigned char>(s[i++]);
  if (lead < 0x80) return lead;
  int extra;
  uint32_t c;
  uint32_t least;  // the smallest character of that length: no overlong forms
  if (lead >= 0xC2 && lead <= 0xDF) {
    extra = 1;
    c = lead & 0x1F;
    least = 0x80;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    extra = 2;
    c = lead & 0x0F;
    least = 0x800;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    extra = 3;
    c = lead & 0x07;
    least = 0x10000;
  } else {
    return 0xFFFFFFFF;
  }
  size_t j = i;
  for (int k = 0; k < extra; k++, j++) {
    if (j >= s.size() || (static_cast<unsigned char>(s[j]) & 0xC0) != 0x80) return 0xFFFFFFFF;
    c = (c << 6) | (static_cast<unsigned char>(s[j]) & 0x3F);
  }
  if (c < least || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return 0xFFFFFFFF;
  i = j;
  return c;
}

std::string ToCodePage(const std::string& utf8, unsigned char (*byte)(uint32_t, unsigned char)) {
  std::string out;
  size_t i = 0;
  while (i < utf8.size()) {
    uint32_t c = NextCharacter(utf8, i);
    // A NUL would end the program's string early.
    out += static_cast<char>(c == 0xFFFFFFFF || c == 0 ? '?' : byte(c, '?'));
  }
  return out;
}

}  // namespace

namespace host {

std::string Utf8FromAnsi(const char* ansi) { return FromCodePage(ansi, UnicodeFromAnsi); }
std::string Utf8FromOem(const char* oem) { return FromCodePage(oem, UnicodeFromOem); }
std::string AnsiFromUtf8(const std::string& utf8) { return ToCodePage(utf8, AnsiFromUnicode); }
std::string OemFromUtf8(const std::string& utf8) { return ToCodePage(utf8, OemFromUnicode); }

}  // namespace host
