// The two code pages of the program and their ties to Unicode, for the
// conversions of the base host.
#pragma once

#include <cstdint>

namespace host {

// The Unicode character of each byte. Bytes below 0x80 are ASCII, control
// codes included; the bytes code page 1252 leaves undefined stand for the
// C1 control of the same number, as the platform's own conversions do.
uint32_t UnicodeFromOem(unsigned char c);
uint32_t UnicodeFromAnsi(unsigned char c);

// The byte of a Unicode character; when the code page lacks it, its
// unaccented ASCII letter where there is one (best fit), else `missing`.
unsigned char OemFromUnicode(uint32_t c, unsigned char missing);
unsigned char AnsiFromUnicode(uint32_t c, unsigned char missing);

// Code page 1252 letters in lower case (other bytes unchanged).
unsigned char AnsiLower(unsigned char c);

}  // namespace host
