// OemToAnsi and its companions: both code pages are UTF-8 (codepages.h), so
// the conversions copy. Copying byte for byte keeps a string's length, and
// the program relies on converting in place.
#include "platform/common/codepages.h"

#include <cstring>

#include "platform/winapi.h"

namespace host {

unsigned char AsciiLower(unsigned char c) { return c >= 'A' && c <= 'Z' ? static_cast<unsigned char>(c + 0x20) : c; }

}  // namespace host

void OemToAnsi(LPCSTR src, LPSTR dst) {
  if (src && dst) std::memmove(dst, src, std::strlen(src) + 1);
}

void AnsiToOem(LPCSTR src, LPSTR dst) { OemToAnsi(src, dst); }

void OemToAnsiBuff(LPCSTR src, LPSTR dst, UINT length) {
  if (src && dst) std::memmove(dst, src, length);
}
