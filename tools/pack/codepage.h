// The stub's two character sets and the host's UTF-8.
//
// The stub keeps names, the unzip folder and the command in the OEM set,
// code page 437, and shows texts in the ANSI set, code page 1252. The
// builder takes everything from the host in UTF-8 and converts it here.
#pragma once

#include <cstdint>
#include <string>

// Decodes strict UTF-8 (no overlong forms, no surrogates, nothing above
// U+10FFFF). Returns false when the text is not UTF-8.
bool DecodeUtf8(const std::string& text, std::u32string& out);
std::string EncodeUtf8(const std::u32string& text);

// The Unicode character that an OEM (code page 437) byte stands for.
char32_t OemToUnicode(uint8_t c);
// True when an OEM byte's character also exists in code page 1252: the stub
// turns names into ANSI to create files and back into OEM to look for them.
bool OemHasAnsiForm(uint8_t c);

// Converts to code page 437 or 1252. Returns 0 when every character
// converted, else the first character that has no form there.
char32_t UnicodeToOem(const std::u32string& text, std::string& out);
char32_t UnicodeToAnsi(const std::u32string& text, std::string& out);

// "U+00E9 (é)": how a character is named in a message.
std::string DescribeCharacter(char32_t c);
