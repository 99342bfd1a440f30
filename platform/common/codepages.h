// The program's two code pages on this host.
//
// Both the OEM and the ANSI code page are UTF-8, as on a Windows system set
// to UTF-8: OemToAnsi and AnsiToOem copy, and one byte string serves the
// existence check, the creation and the display of a name. A name therefore
// can never be looked for under one form and created under another.
#pragma once

namespace host {

// ASCII letters in lower case; other bytes, parts of longer UTF-8
// characters included, unchanged.
unsigned char AsciiLower(unsigned char c);

}  // namespace host
