// The terminal's characters where the C library has no UTF-8 locale.
//
// The terminal front-end speaks UTF-8: a plain C locale is taken to mean a
// UTF-8 terminal, and C.UTF-8 is chosen (terminal.cpp). A glibc before 2.35
// has no built-in C.UTF-8, and a machine without its locale files leaves
// the program in the C locale, where the C library turns no character past
// ASCII into bytes or back. Curses then drew the dialog's lines with the
// terminal's alternate character set (letters, on a UTF-8 terminal that
// ignores it), showed every other character as "?", and waited for ever for
// a non-ASCII key to end.
//
// So the calls through which curses and the front-end turn characters into
// bytes and back, and ask how many cells a character takes, are sent here
// (the linker's --wrap=NAME sends every reference to NAME to __wrap_NAME):
// in the C locale they speak UTF-8 and give the widths the dialog's layout
// uses (utf8::Cells); in any other locale they are the C library's own.
// Only the shipped stub is linked so, and only its own thread converts
// characters (its second thread only decodes).
#include <langinfo.h>

#include <cerrno>
#include <cstring>
#include <cwchar>
#include <cwctype>
#include <string_view>

#include "platform/common/utf8.h"

extern "C" {
size_t __real_wcrtomb(char* out, wchar_t c, mbstate_t* state);
int __real_wcwidth(wchar_t c);
int __real_iswprint(wint_t c);
int __real_mbtowc(wchar_t* out, const char* in, size_t n);
int __real_mblen(const char* in, size_t n);

size_t __wrap_wcrtomb(char* out, wchar_t c, mbstate_t* state);
int __wrap_wcwidth(wchar_t c);
int __wrap_iswprint(wint_t c);
int __wrap_mbtowc(wchar_t* out, const char* in, size_t n);
int __wrap_mblen(const char* in, size_t n);
}

namespace {

// The C locale's character set as glibc names it.
bool PlainCLocale() { return std::strcmp(nl_langinfo(CODESET), "ANSI_X3.4-1968") == 0; }

bool Shown(uint32_t c) { return !utf8::IsControl(c) && c <= 0x10FFFF && (c < 0xD800 || c > 0xDFFF); }

// The character at the start of in[0, n): its length, 0 when the bytes end
// inside it, -1 when they are no character.
int Decode(const char* in, size_t n, uint32_t& c) {
  auto lead = static_cast<unsigned char>(in[0]);
  size_t length = lead < 0x80 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : 2;
  if (n < length) {
    // Complete so far: more bytes may make it a character.
    for (size_t i = 1; i < n; i++) {
      if ((static_cast<unsigned char>(in[i]) & 0xC0) != 0x80) return -1;
    }
    return lead >= 0xC2 && lead <= 0xF4 ? 0 : -1;
  }
  size_t at = 0;
  c = utf8::NextCharacter(std::string_view(in, length), at);
  return c == utf8::INVALID || at != length ? -1 : static_cast<int>(length);
}

}  // namespace

size_t __wrap_wcrtomb(char* out, wchar_t c, mbstate_t* state) {
  if (!PlainCLocale()) return __real_wcrtomb(out, c, state);
  if (out == nullptr) return 1;
  auto u = static_cast<uint32_t>(c);
  if (u > 0x10FFFF || (u >= 0xD800 && u <= 0xDFFF)) {
    errno = EILSEQ;
    return static_cast<size_t>(-1);
  }
  if (u < 0x80) {
    out[0] = static_cast<char>(u);
    return 1;
  }
  size_t length = u < 0x800 ? 2 : u < 0x10000 ? 3 : 4;
  static const unsigned char LEAD[] = {0, 0, 0xC0, 0xE0, 0xF0};
  for (size_t i = length - 1; i > 0; i--) {
    out[i] = static_cast<char>(0x80 | (u & 0x3F));
    u >>= 6;
  }
  out[0] = static_cast<char>(LEAD[length] | u);
  return length;
}

int __wrap_wcwidth(wchar_t c) {
  if (!PlainCLocale()) return __real_wcwidth(c);
  auto u = static_cast<uint32_t>(c);
  if (u == 0) return 0;
  return Shown(u) ? utf8::Cells(u) : -1;
}

int __wrap_iswprint(wint_t c) {
  if (!PlainCLocale()) return __real_iswprint(c);
  return Shown(static_cast<uint32_t>(c)) ? 1 : 0;
}

int __wrap_mbtowc(wchar_t* out, const char* in, size_t n) {
  if (!PlainCLocale()) return __real_mbtowc(out, in, n);
  // UTF-8 keeps no state between characters.
  if (in == nullptr) return 0;
  if (n == 0) {
    errno = EILSEQ;
    return -1;
  }
  uint32_t c = 0;
  int length = Decode(in, n, c);
  if (length <= 0) {
    errno = EILSEQ;
    return -1;
  }
  if (out != nullptr) *out = static_cast<wchar_t>(c);
  return c == 0 ? 0 : length;
}

int __wrap_mblen(const char* in, size_t n) {
  if (!PlainCLocale()) return __real_mblen(in, n);
  return __wrap_mbtowc(nullptr, in, n);
}
